/*
 * A small dialog takes a receiver's serial number and web address and, on OK, stores the pair in
 * the shared settings through AddReceiversWeb. The two line edits are public members with object
 * names, so callers and tests can fill or read them. The entry is written only in the overridden
 * accept(), which the button box's accepted signal is wired to; Cancel goes straight to reject and
 * stores nothing.
 */
#include "desktop/ui/nodecasereceiveradd.h"

#include "common/sondelsettings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TNodecaseReceiverAdd::TNodecaseReceiverAdd(QWidget* parent)
    : QDialog(parent), fldSerialNumber(new QLineEdit(this)), fldWebAddress(new QLineEdit(this)) {
  setObjectName(QStringLiteral("NodecaseReceiverAdd"));
  setWindowTitle(QStringLiteral("Add Nodecase Receiver"));
  fldSerialNumber->setObjectName(QStringLiteral("fldSerialNumber"));
  fldWebAddress->setObjectName(QStringLiteral("fldWebAddress"));
  auto* hint = new QLabel(QStringLiteral("for example: http://192.168.1.50"), this);
  hint->setEnabled(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TNodecaseReceiverAdd::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Receiver Serial Number"), this), 0, 0);
  grid->addWidget(fldSerialNumber, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Receiver Web Address"), this), 1, 0);
  grid->addWidget(fldWebAddress, 1, 1);
  grid->addWidget(hint, 2, 1);
  grid->addWidget(buttons, 3, 0, 1, 2);
  setMinimumWidth(380);
}

void TNodecaseReceiverAdd::accept() {
  // The serial number names the stored entry; without one there is nothing to record.
  const QString serial = fldSerialNumber->text().trimmed();
  // The web address is stored as typed, untrimmed and unchecked. A blank serial still closes the
  // dialog as accepted, only without storing anything.
  if (!serial.isEmpty()) gSondelSettings->AddReceiversWeb(serial, fldWebAddress->text());
  QDialog::accept();
}

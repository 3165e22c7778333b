/*
 * Asks for a network address in a dialog with a masked IP field and an optional name field. The
 * static Execute shows the dialog and hands back the typed address on OK. When a hook has been
 * installed with SetExecuteHook, Execute calls the hook instead and returns its result.
 */
#include "desktop/ui/frmnetparams.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One hook serves all calls, kept in a function-local static; an empty hook means the real dialog
// is shown.
TfrmNetParams::TExecuteHook& Hook() {
  static TfrmNetParams::TExecuteHook hook;
  return hook;
}
}  // namespace

TfrmNetParams::TfrmNetParams(QWidget* parent)
    : QDialog(parent), fldIPAddress(new QLineEdit(this)), fldAddressName(new QLineEdit(this)) {
  setObjectName(QStringLiteral("frmNetParams"));
  setWindowTitle(QStringLiteral("Network Parameters"));
  // Four number fields of up to three digits; blanks fill what is not typed.
  fldIPAddress->setInputMask(QStringLiteral("000.000.000.000; "));
  fldIPAddress->setObjectName(QStringLiteral("fldIPAddress"));
  fldAddressName->setObjectName(QStringLiteral("fldAddressName"));
  fldIPAddress->setMinimumWidth(160);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Network IP Address"), fldIPAddress);
  form->addRow(QStringLiteral("Network Address Name (optional)"), fldAddressName);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

QString TfrmNetParams::Address() const {
  QString text = fldIPAddress->displayText();
  text.remove(QLatin1Char(' '));
  return text;
}

// Cancel returns false and leaves address as it was. Only the IP field is read back, never the
// name field.
bool TfrmNetParams::Execute(QString& address) {
  if (Hook()) return Hook()(address);
  TfrmNetParams dialog;
  if (dialog.exec() != QDialog::Accepted) return false;
  address = dialog.Address();
  return true;
}

void TfrmNetParams::SetExecuteHook(TExecuteHook hook) { Hook() = std::move(hook); }

/*
 * Shows a modal-style about box that stays on top, with the brand picture at 297×196, the product
 * name in a bold font four points larger, the release line and the version from
 * QApplication::applicationVersion. OK is the default button and closes the box.
 */
#include "desktop/ui/frmabout.h"

#include "desktop/ui/uiimages.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));
  auto* picture = new QLabel(this);
  picture->setPixmap(BrandPicture(QSize(297, 196)));
  picture->setAlignment(Qt::AlignCenter);
  auto* name = new QLabel(QStringLiteral("Sondel Desktop"), this);
  QFont bold = name->font();
  bold.setPointSize(bold.pointSize() + 4);
  bold.setBold(true);
  name->setFont(bold);
  auto* release = new QLabel(QStringLiteral("Gamma Release"), this);
  auto* version = new QLabel(QStringLiteral("Version ") + QApplication::applicationVersion(), this);
  version->setObjectName(QStringLiteral("lblVersion"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(picture);
  for (QLabel* label : {name, release, version}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  layout->addWidget(ok, 0, Qt::AlignCenter);
  // The dialog is sized to its content first, so rect() gives its final size when it is centred on
  // the primary screen.
  adjustSize();
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

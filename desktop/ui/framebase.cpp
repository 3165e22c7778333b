#include "framebase.h"

#include "frmconfiguration.h"
#include "messagedlg.h"
#include "statuspanels.h"

#include <QCoreApplication>

TframeBase::TframeBase(QWidget* owner) : QWidget(owner) {
  // Pages lie on top of each other in the content area; each paints its own background.
  setAutoFillBackground(true);
  resize(312, 213);
}

TframeBase::~TframeBase() = default;

QString TframeBase::GetCaption() { return QStringLiteral("Caption"); }

void TframeBase::Initialize() {
  QCoreApplication::processEvents();
  fPageFlag = false;
}

void TframeBase::Finalize() {}

bool TframeBase::CanHide() {
  bool result = true;
  if (fModified) {
    const auto answer =
        MessageDlg(QStringLiteral("Changes have been made on this screen. Click \"Cancel\" to go back and save them. "
                                  "Click \"OK\" to discard your changes"),
                   mtWarning, QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok)
      SetModified(false);
    else
      result = false;
  }
  if (result) {
    lower();
    hide();
  }
  return result;
}

bool TframeBase::Activate() {
  show();
  raise();
  return true;
}

void TframeBase::Refresh(bool) {}

bool TframeBase::SubmitChanges() { return false; }

void TframeBase::SetModified(bool value) {
  if (fModified && !value) Refresh(false);
  fModified = value;
}

void TframeBase::SetItemName(const QString& value) {
  if (fItemName != value) fItemName = value;
}

void TframeBase::SetStatusText(int panel, const QString& text) {
  if (fStatusBar && panel >= 0 && panel < fStatusBar->PanelCount()) fStatusBar->SetPanelText(panel, text);
}

void TframeBase::SetWindowCaption(const QString& text) {
  if (fDesktop) fDesktop->SetCaptionText(text);
}

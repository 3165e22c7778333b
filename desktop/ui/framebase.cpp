#include "desktop/ui/framebase.h"

#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/statuspanels.h"

TframeBase::TframeBase(QWidget* owner) : QWidget(owner) {
  // Pages lie on top of each other in the content area; each paints its own background.
  setAutoFillBackground(true);
  resize(312, 213);
}

TframeBase::~TframeBase() = default;

QString TframeBase::GetCaption() { return QStringLiteral("Caption"); }

void TframeBase::Initialize() {}

void TframeBase::Finalize() {}

bool TframeBase::CanHide() {
  const bool result = ResolveUnsavedEdits();
  if (result) {
    lower();
    hide();
  }
  return result;
}

bool TframeBase::ResolveUnsavedEdits() {
  if (!HasUnsavedEdits()) return true;
  const auto answer =
      MessageDlg(QStringLiteral("Changes have been made on this screen that are not saved yet.\r\n"
                                "Save them now?"),
                 mtWarning, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, 0, QMessageBox::Save);
  if (answer == QMessageBox::Save) {
    if (SubmitChanges()) fModified = false;
    // Edits still unsaved were refused: the page keeps them and has said why.
    if (HasUnsavedEdits()) return false;
    Refresh(true);
    return true;
  }
  if (answer == QMessageBox::Discard) {
    DiscardEdits();
    return true;
  }
  return false;
}

void TframeBase::DiscardEdits() {
  SetModified(false);
  // What the status bar said of the dropped edits (a refused save) no longer holds.
  SetStatusText(2, QString());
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

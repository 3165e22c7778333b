#include "desktopnotifier.h"

#include "messagedlg.h"

#include <QApplication>

namespace {
TMsgDlgType DlgTypeOf(TMsgIcon icon) {
  switch (icon) {
    case TMsgIcon::Error:
      return mtError;
    case TMsgIcon::Warning:
      return mtWarning;
    case TMsgIcon::Information:
      return mtInformation;
    case TMsgIcon::Confirmation:
      return mtConfirmation;
  }
  return mtInformation;
}
}  // namespace

void TDesktopNotifier::ShowMessage(const QString& text, TMsgIcon icon, int helpContext) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (helpContext != 0) buttons |= QMessageBox::Help;
  MessageDlg(text, DlgTypeOf(icon), buttons, helpContext);
}

void TDesktopNotifier::BeginWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void TDesktopNotifier::EndWait() { QApplication::restoreOverrideCursor(); }

TDesktopNotifierScope::TDesktopNotifierScope() { SetNotifier(&fNotifier); }

TDesktopNotifierScope::~TDesktopNotifierScope() { SetNotifier(nullptr); }

#include "desktop/ui/desktopnotifier.h"

#include "desktop/ui/messagedlg.h"

#include <QApplication>
#include <QThread>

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

namespace {
// The data model also reports from worker threads: boxes and cursors belong to the GUI thread.
bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }
}  // namespace

void TDesktopNotifier::ShowMessage(const QString& text, TMsgIcon icon, int helpContext) {
  if (!OnGuiThread()) {
    // Work on a worker thread reports its outcome itself (the watch, a chart
    // load); a box from there would pile up behind it.
    qWarning("%s", qPrintable(text));
    return;
  }
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (helpContext != 0) buttons |= QMessageBox::Help;
  MessageDlg(text, DlgTypeOf(icon), buttons, helpContext);
}

// Work on a worker thread shows its own progress; the window is not busy meanwhile.
void TDesktopNotifier::BeginWait() {
  if (OnGuiThread()) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TDesktopNotifier::EndWait() {
  if (OnGuiThread()) QApplication::restoreOverrideCursor();
}

TDesktopNotifierScope::TDesktopNotifierScope() { SetNotifier(&fNotifier); }

TDesktopNotifierScope::~TDesktopNotifierScope() { SetNotifier(nullptr); }

/*
 * Sets up the desktop program's surroundings for widget tests and puts message box hooks in place
 * that answer a box instead of showing it. Each constructor saves the hook it replaces and its
 * destructor puts it back, so these objects have to be destroyed in the reverse order of their
 * construction for the hooks to unwind in the right order.
 */
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"

TUiTestEnvironment::TUiTestEnvironment() {
  gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.1"));
  gSondelSettings->SetShowSplash(false);
  fClient = std::make_unique<TTcpClientScope>();
  gTcpClient->SetServer(QString(), Service.Port());
  gTcpClient->SetTimeouts(15000, 15000);  // generous: the machine may be busy
  // Answers with the first of Ok, Yes, No, Cancel that the box offers, in that order; for example,
  // Yes|No gives Yes. A box offering none of them gets NoButton.
  fPreviousHook = SetMessageDlgHook([](const TMessageDlgCall& call) {
    qWarning("unexpected message box: %s", qPrintable(call.Text));
    for (auto button : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (call.Buttons & button) return button;
    return QMessageBox::NoButton;
  });
}

TUiTestEnvironment::~TUiTestEnvironment() {
  SetMessageDlgHook(fPreviousHook);
  fClient.reset();
}

TMessageDlgRecorder::TMessageDlgRecorder() {
  fPrevious = SetMessageDlgHook([this](const TMessageDlgCall& call) {
    Calls.append(call);
    // Each queued answer is used once, oldest first. When the queue is empty, the same
    // first-offered default applies.
    if (!fAnswers.isEmpty()) return fAnswers.takeFirst();
    for (auto button : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (call.Buttons & button) return button;
    return QMessageBox::NoButton;
  });
}

TMessageDlgRecorder::~TMessageDlgRecorder() { SetMessageDlgHook(fPrevious); }

QStringList TMessageDlgRecorder::Texts() const {
  QStringList texts;
  for (const auto& call : Calls) texts.append(call.Text);
  return texts;
}

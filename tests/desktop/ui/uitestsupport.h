#pragma once
// Test support for the desktop program's widget tests: the program's
// environment around a scripted logging service, and message box answers.
#include <QMessageBox>
#include <QStringList>
#include <QVector>
#include <memory>

#include "desktop/ui/messagedlg.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/support/loggingservicepeer.h"

class TTcpClientScope;

// Temporary registry and program folders, settings, the service client pointed
// at a scripted service, and ServiceIP "127.0.0.1". Message boxes no test
// expects are answered (first button) and logged, so none can stall a test.
class TUiTestEnvironment {
 public:
  TUiTestEnvironment();
  ~TUiTestEnvironment();
  TLoggingServicePeer Service;
  QString AppDir() const { return fEnv.AppDir(); }

 private:
  TIsolatedEnvironment fEnv;
  std::unique_ptr<TTcpClientScope> fClient;
  TMessageDlgHook fPreviousHook;
};

// Answers message boxes from a queue (default: the first button offered, OK/Yes
// first) and records every box shown.
class TMessageDlgRecorder {
 public:
  TMessageDlgRecorder();
  ~TMessageDlgRecorder();
  void Answer(QMessageBox::StandardButton button) { fAnswers.append(button); }
  QVector<TMessageDlgCall> Calls;
  QStringList Texts() const;

 private:
  QVector<QMessageBox::StandardButton> fAnswers;
  TMessageDlgHook fPrevious;
};

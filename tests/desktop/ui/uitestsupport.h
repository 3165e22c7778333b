#pragma once
// Test support for the desktop program's widget tests: a scripted logging
// service on 127.0.0.1 and a hermetic program environment around it.
#include <QMessageBox>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "desktop/ui/messagedlg.h"

class TSondelSettingsScope;
class TTcpClientScope;

// Answers each connection like the logging service: greeting, then the reply
// scripted for the command the client sent. Runs on its own thread, so the
// blocking client of the program can talk to it from the test's thread.
class TScriptedService {
 public:
  TScriptedService();
  ~TScriptedService();
  quint16 Port() const { return fPort; }
  // Reply lines (without CR LF) for a command line starting with command ("VERSION ").
  void SetReply(const QString& command, const QStringList& lines);
  void ClearReply(const QString& command);
  QStringList Received() const;

 private:
  void Run(std::promise<quint16>* ready);
  QStringList ReplyFor(const QString& line) const;
  mutable QMutex fMutex;
  QVector<QPair<QString, QStringList>> fReplies;
  QStringList fReceived;
  std::atomic<bool> fStop{false};
  quint16 fPort = 0;
  std::thread fThread;
};

// Temporary registry and program folders, settings, the service client pointed
// at a scripted service, and ServiceIP "127.0.0.1". Message boxes no test
// expects are answered (first button) and logged, so none can stall a test.
class TUiTestEnvironment {
 public:
  TUiTestEnvironment();
  ~TUiTestEnvironment();
  TScriptedService Service;
  QString AppDir() const { return fApp.path(); }

 private:
  QTemporaryDir fRegistry;
  QTemporaryDir fApp;
  std::unique_ptr<TSondelSettingsScope> fSettings;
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

#pragma once
// The engine's alarm mail. Every alarm mail is kept in the spool first and
// sent from there by a thread of its own, tried again with growing waits
// while the server is away and across restarts; the log says what happened
// to each. Test mails do not come here: they are sent at once and never kept.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/mail/mailmessage.h"
#include "common/mail/mailspool.h"
#include "common/mail/smtpsettings.h"

class TEngineMailer {
 public:
  // Mails left in the spool by an earlier run are tried at once.
  TEngineMailer(const QString& spoolFolder, QString logsFolder, TRetryPlan plan = TRetryPlan::FromEnvironment());
  ~TEngineMailer();  // a try under way ends within its time limits
  TEngineMailer(const TEngineMailer&) = delete;
  TEngineMailer& operator=(const TEngineMailer&) = delete;

  // The server of the next tries.
  void SetServer(const TSmtpSettings& server);
  // Kept in the spool, then sent; false when it could not be kept.
  bool Queue(const TMailMessage& message, QString* error = nullptr);
  int Waiting() const;
  // For STATUS: the waiting mails and the server's last answer.
  QStringList StatusLines() const;

 private:
  void Run();
  void Log(const QString& text) const;

  TMailSpool fSpool;
  QString fLogs;
  TRetryPlan fPlan;
  mutable std::mutex fMutex;
  std::condition_variable fWake;
  bool fStop = false;
  QList<TSpooledMail> fWaiting;  // oldest first
  TSmtpSettings fServer;
  QString fLastAnswer;
  std::thread fThread;  // last: starts when the rest is ready
};

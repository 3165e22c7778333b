/*
 * Keeps alarm mails in a spool and sends them from one worker thread. Queue writes a mail to the
 * spool, appends it to fWaiting under fMutex and wakes Run. Run sends the oldest due mail with the
 * lock released, then takes the lock again. It removes the mail on success, hands it to the
 * spool's failed files when the retry plan ends, or stores its next try. fMutex guards the list,
 * the server settings and the last answer, which other threads reach through SetServer and
 * StatusLines.
 */
#include "outside/logging_engine/enginemail.h"

#include <algorithm>
#include <chrono>

#include "common/mail/smtpclient.h"
#include "outside/logging_engine/enginelog.h"

namespace {
// created and next are kept in UTC and shown in local time.
QString When(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

QString Describe(const TSpooledMail& m) {
  return QStringLiteral("Alarm mail \"%1\" to %2").arg(m.subject, m.to.join(QStringLiteral(", ")));
}
}  // namespace

TEngineMailer::TEngineMailer(const QString& spoolFolder, QString logsFolder, TRetryPlan plan)
    : fSpool(spoolFolder), fLogs(std::move(logsFolder)), fPlan(plan) {
  QStringList damaged;
  fWaiting = fSpool.Load(&damaged);
  for (const QString& f : damaged) Log(QStringLiteral("Mail spool: %1 does not read; it stays as it is").arg(f));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Mails from an earlier run get next set to now, so Run tries each of them at once.
  for (TSpooledMail& m : fWaiting) m.next = now;
  if (!fWaiting.isEmpty())
    Log(QStringLiteral("%1 alarm mail(s) waiting in %2 from before the start").arg(fWaiting.size()).arg(spoolFolder));
  fThread = std::thread([this] { Run(); });
}

TEngineMailer::~TEngineMailer() {
  {
    std::lock_guard lock(fMutex);
    fStop = true;
  }
  fWake.notify_all();
  // join waits for any send in progress, because Run checks fStop only between mails.
  fThread.join();
}

void TEngineMailer::Log(const QString& text) const { EngineLog(fLogs, text); }

void TEngineMailer::SetServer(const TSmtpSettings& server) {
  std::lock_guard lock(fMutex);
  fServer = server;
}

bool TEngineMailer::Queue(const TMailMessage& message, QString* error) {
  TSpooledMail m;
  m.from = message.from;
  m.to = message.to;
  m.subject = message.subject;
  m.created = QDateTime::currentDateTimeUtc();
  m.next = m.created;
  m.text = MailText(message, QDateTime::currentDateTime(), NewMessageId(message.from));
  {
    std::lock_guard lock(fMutex);
    QString why;
    // The spool write comes first and happens under the same lock, so a mail is listed only once
    // its spool file exists. When the write fails, the mail is dropped.
    if (!fSpool.Add(m, &why)) {
      Log(QStringLiteral("%1 is lost: %2").arg(Describe(m), why));
      if (error) *error = why;
      return false;
    }
    fWaiting << m;
  }
  fWake.notify_all();
  return true;
}

int TEngineMailer::Waiting() const {
  std::lock_guard lock(fMutex);
  return int(fWaiting.size());
}

QStringList TEngineMailer::StatusLines() const {
  std::lock_guard lock(fMutex);
  QStringList s;
  s << (fWaiting.isEmpty() ? QStringLiteral("Alarm mails: none waiting")
                           : QStringLiteral("Alarm mails: %1 waiting in %2").arg(fWaiting.size()).arg(fSpool.Folder()));
  for (const TSpooledMail& m : fWaiting) {
    QString line = QStringLiteral("  \"%1\" to %2 since %3, %4 tries")
                       .arg(m.subject, m.to.join(QStringLiteral(", ")), When(m.created))
                       .arg(m.attempts);
    if (m.attempts > 0) line += QStringLiteral(", next at %1: %2").arg(When(m.next), m.answer);
    s << line;
  }
  if (!fLastAnswer.isEmpty()) s << QStringLiteral("Mail server's last answer: %1").arg(fLastAnswer);
  return s;
}

void TEngineMailer::Run() {
  std::unique_lock lock(fMutex);
  while (!fStop) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const TSpooledMail* due = nullptr;
    QDateTime soonest;
    for (const TSpooledMail& m : fWaiting) {
      // The first due mail in list order is taken, which is the oldest. Mails not yet due set
      // soonest, the time to sleep until.
      if (m.next <= now) {
        due = &m;
        break;
      }
      if (!soonest.isValid() || m.next < soonest) soonest = m.next;
    }
    if (!due) {
      if (soonest.isValid())
        fWake.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(1, now.msecsTo(soonest))));
      else
        fWake.wait(lock);
      continue;
    }
    TSpooledMail m = *due;
    const TSmtpSettings server = fServer;
    // Working on copies lets Queue, SetServer and StatusLines go on while the SMTP exchange runs
    // unlocked.
    lock.unlock();
    TSmtpAnswer answer;
    QString error;
    const bool sent = SendSmtpMail(server, {m.from, m.to, m.text}, &answer, &error);
    lock.lock();
    if (!answer.last.isEmpty()) fLastAnswer = answer.last;
    ++m.attempts;
    // The index is found again by id because Queue may have appended to the list while the lock
    // was released.
    const qsizetype at =
        std::find_if(fWaiting.begin(), fWaiting.end(), [&](const TSpooledMail& w) { return w.id == m.id; }) -
        fWaiting.begin();
    if (sent) {
      fWaiting.removeAt(at);
      fSpool.Remove(m.id);
      Log(QStringLiteral("%1 delivered (try %2): %3").arg(Describe(m)).arg(m.attempts).arg(answer.last));
      continue;
    }
    m.answer = error;
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // The plan works from the creation time and the number of tries; an invalid result means the
    // plan is used up.
    m.next = fPlan.Next(m.created, m.attempts, after);
    if (!m.next.isValid()) {
      fWaiting.removeAt(at);
      fSpool.GiveUp(m.id);
      Log(QStringLiteral("%1 given up after %2 tries since %3: %4; kept as %5.failed in %6")
              .arg(Describe(m))
              .arg(m.attempts)
              .arg(When(m.created), error, m.id, fSpool.Folder()));
      continue;
    }
    fWaiting[at] = m;
    QString kept;
    // When the spool update fails, its reason goes into the log line in parentheses.
    if (!fSpool.Update(m, &kept)) kept = QStringLiteral(" (%1)").arg(kept);
    Log(QStringLiteral("%1 waits for the mail server (try %2 failed: %3); next try at %4%5")
            .arg(Describe(m))
            .arg(m.attempts)
            .arg(error, When(m.next), kept));
  }
}

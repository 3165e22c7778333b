#pragma once
// Mails the server has not taken yet, one file each in a spool folder, so
// that they survive an outage of the server and a restart of the service,
// and the plan of growing waits between tries.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TSpooledMail {
  QString id;  // the file's name without ".mail"; given by Add
  QString from;
  QStringList to;
  QString subject;  // for the log and STATUS
  QByteArray text;  // as sent
  QDateTime created;
  QDateTime next;  // when to try again
  int attempts = 0;
  QString answer;  // why the last try failed, with the server's answer
};

struct TRetryPlan {
  qint64 firstMs = 60 * 1000;  // after the first failed try; doubling from there
  qint64 longestMs = 60 * 60 * 1000;
  qint64 keepMs = 48ll * 60 * 60 * 1000;  // tries go on this long after the mail was made

  // The first wait from $SONDEL_MAIL_RETRY_MS when set (tests), the longest
  // thirty times it.
  static TRetryPlan FromEnvironment();
  // When to try again after `attempts` failed tries; an invalid time once
  // the mail is past keeping.
  QDateTime Next(const QDateTime& created, int attempts, const QDateTime& now) const;
};

class TMailSpool {
 public:
  explicit TMailSpool(QString folder) : fFolder(std::move(folder)) {}
  const QString& Folder() const { return fFolder; }

  // Stores a new mail (created folder: owner and group only; it holds addresses).
  bool Add(TSpooledMail& mail, QString* error = nullptr);
  // After a failed try.
  bool Update(const TSpooledMail& mail, QString* error = nullptr);
  bool Remove(const QString& id);
  // Past keeping: kept aside as "<id>.failed" for the operator, no more tries.
  bool GiveUp(const QString& id);
  // Every waiting mail, oldest first; unreadable files are named in `damaged`.
  QList<TSpooledMail> Load(QStringList* damaged = nullptr) const;

 private:
  QString Path(const QString& id) const;
  bool Write(const TSpooledMail& mail, QString* error) const;
  QString fFolder;
};

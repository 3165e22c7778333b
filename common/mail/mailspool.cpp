/*
 * Keeps each waiting mail as one JSON file named after its id with ".mail" in the spool folder,
 * written whole through QSaveFile. Add creates the folder when needed and gives the mail its id,
 * Update rewrites it after a failed try, Remove deletes it and GiveUp renames it to ".failed";
 * Load reads every ".mail" file back in name order. TRetryPlan turns the creation time and the
 * count of failed tries into the time of the next try, or an invalid time once keeping ends.
 */
#include "common/mail/mailspool.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>

namespace {
// Stored in UTC with milliseconds; a missing or unreadable stamp reads back as an invalid time,
// which Load treats as damage.
QString Stamp(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
QDateTime FromStamp(const QJsonValue& v) { return QDateTime::fromString(v.toString(), Qt::ISODateWithMs); }
}  // namespace

TRetryPlan TRetryPlan::FromEnvironment() {
  TRetryPlan plan;
  bool ok = false;
  // A value that is no number or not above zero keeps the defaults; 500 gives waits from 0.5 s up
  // to 15 s.
  const qint64 first = qEnvironmentVariable("SONDEL_MAIL_RETRY_MS").toLongLong(&ok);
  if (ok && first > 0) {
    plan.firstMs = first;
    plan.longestMs = first * 30;
  }
  return plan;
}

QDateTime TRetryPlan::Next(const QDateTime& created, int attempts, const QDateTime& now) const {
  if (created.msecsTo(now) >= keepMs) return {};
  qint64 wait = firstMs;
  // Doubles once per failed try after the first and stops at the longest wait, so large counts
  // cannot overflow: with the defaults tries 1, 2 and 3 wait 60, 120 and 240 s, and try 7 would
  // wait 3840 s, capped to 3600 s.
  for (int i = 1; i < attempts && wait < longestMs; ++i) wait *= 2;
  return now.addMSecs(std::min(wait, longestMs));
}

QString TMailSpool::Path(const QString& id) const { return QDir(fFolder).filePath(id + QStringLiteral(".mail")); }

bool TMailSpool::Write(const TSpooledMail& m, QString* error) const {
  // Latin-1 maps each byte to one character, so any bytes of the text survive JSON and Load's
  // toLatin1 gives them back.
  QJsonObject o{{QStringLiteral("from"), m.from},
                {QStringLiteral("to"), QJsonArray::fromStringList(m.to)},
                {QStringLiteral("subject"), m.subject},
                {QStringLiteral("text"), QString::fromLatin1(m.text)},
                {QStringLiteral("created"), Stamp(m.created)},
                {QStringLiteral("next"), Stamp(m.next)},
                {QStringLiteral("attempts"), m.attempts},
                {QStringLiteral("answer"), m.answer}};
  QSaveFile f(Path(m.id));
  if (f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) >= 0 && f.commit()) return true;
  if (error) *error = QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString());
  return false;
}

bool TMailSpool::Add(TSpooledMail& m, QString* error) {
  if (!QDir(fFolder).exists()) {
    if (!QDir().mkpath(fFolder)) {
      if (error) *error = QStringLiteral("cannot create the mail spool %1").arg(fFolder);
      return false;
    }
    // Permissions are set only when the folder is created here; an existing folder keeps its own.
    QFile::setPermissions(fFolder,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
  }
  // Names sort by creation, so the oldest mail goes first.
  m.id = m.created.toUTC().toString(QStringLiteral("yyyyMMdd-hhmmsszzz-")) +
         QString::number(QRandomGenerator::system()->generate(), 16);
  return Write(m, error);
}

bool TMailSpool::Update(const TSpooledMail& m, QString* error) { return Write(m, error); }

bool TMailSpool::Remove(const QString& id) { return QFile::remove(Path(id)); }

bool TMailSpool::GiveUp(const QString& id) {
  const QString kept = QDir(fFolder).filePath(id + QStringLiteral(".failed"));
  // QFile::rename does not replace an existing file, so an older ".failed" of the same id is
  // removed first.
  QFile::remove(kept);
  return QFile::rename(Path(id), kept);
}

QList<TSpooledMail> TMailSpool::Load(QStringList* damaged) const {
  QList<TSpooledMail> out;
  const QDir dir(fFolder);
  for (const QString& name : dir.entryList({QStringLiteral("*.mail")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    const QJsonObject o = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    TSpooledMail m;
    m.id = name.chopped(5);
    m.from = o.value(QStringLiteral("from")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("to")).toArray()) m.to << v.toString();
    m.subject = o.value(QStringLiteral("subject")).toString();
    m.text = o.value(QStringLiteral("text")).toString().toLatin1();
    m.created = FromStamp(o.value(QStringLiteral("created")));
    m.next = FromStamp(o.value(QStringLiteral("next")));
    m.attempts = o.value(QStringLiteral("attempts")).toInt();
    m.answer = o.value(QStringLiteral("answer")).toString();
    // Such files stay in the folder; they are only named, not removed.
    if (m.to.isEmpty() || m.text.isEmpty() || !m.created.isValid()) {
      if (damaged) *damaged << f.fileName();
      continue;
    }
    out << m;
  }
  return out;
}

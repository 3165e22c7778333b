/*
 * Reads, checks and renders the audit trail. Its files are the rolled audit-YYYY-MM.log files,
 * whose fixed-width names sort by name into time order, followed by the current audit.log. Each
 * line carries a running "seq" and the hash of the line before it in "prev". VerifyAuditTrail
 * follows that chain through every file in order and finally compares it with audit.head. The text
 * helpers format entries for reports and filters.
 */
#include "platform/auditformat.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// A line that does not parse, or that parses to something other than an object, gives an empty
// object with ok false.
QJsonObject ParseLine(const QByteArray& line, bool* ok = nullptr) {
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(line, &pe);
  if (ok) *ok = pe.error == QJsonParseError::NoError && doc.isObject();
  return doc.object();
}

// Trailing line feeds are stripped first. With no line feed left, lastIndexOf gives -1 and mid(0)
// returns the whole content.
QByteArray LastLineOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray all = f.readAll();
  while (all.endsWith('\n')) all.chop(1);
  return all.mid(all.lastIndexOf('\n') + 1);
}
}  // namespace

QByteArray AuditHash(const QByteArray& line) {
  // The all-zero value starts the chain: the first entry's "prev" must equal it.
  if (line.isEmpty()) return QByteArray(64, '0');
  return QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex();
}

qint64 AuditEntrySeq(const QByteArray& line) {
  // "seq" is a JSON number, so it is read through a double. A missing field gives 0.
  return line.isEmpty() ? 0 : qint64(ParseLine(line).value(QStringLiteral("seq")).toDouble());
}

QString AuditEntryMonth(const QByteArray& line) {
  const QString utc = ParseLine(line.trimmed()).value(QStringLiteral("utc")).toString();
  // The first seven characters of an ISO time are its year and month; anything shorter gives
  // empty.
  return utc.size() >= 7 ? utc.left(7) : QString();
}

QStringList AuditFiles(const QString& folder) {
  QDir dir(folder);
  QStringList files;
  // The wildcard alone would also take names such as audit-old.log; the pattern keeps only month
  // files.
  static const QRegularExpression rolled(QStringLiteral("^audit-\\d{4}-\\d{2}\\.log$"));
  for (const QString& name : dir.entryList({QStringLiteral("audit-*.log")}, QDir::Files, QDir::Name))
    if (rolled.match(name).hasMatch()) files << dir.filePath(name);
  if (dir.exists(QStringLiteral("audit.log"))) files << dir.filePath(QStringLiteral("audit.log"));
  return files;
}

QByteArray LastRolledLine(const QString& folder) {
  QStringList files = AuditFiles(folder);
  // audit.log sorts last, so dropping it leaves the newest rolled month at the end.
  if (!files.isEmpty() && files.last().endsWith(QStringLiteral("/audit.log"))) files.removeLast();
  return files.isEmpty() ? QByteArray() : LastLineOf(files.last());
}

QJsonObject AuditEntryToRequest(const TAuditEntry& e) {
  QJsonObject o{{QStringLiteral("event"), e.event}, {QStringLiteral("key"), e.key}};
  if (e.secret) o.insert(QStringLiteral("secret"), true);
  // A secret entry travels with only its flag, never its values.
  if (e.oldValue && !e.secret) o.insert(QStringLiteral("old"), *e.oldValue);
  if (e.newValue && !e.secret) o.insert(QStringLiteral("new"), *e.newValue);
  if (!e.detail.isEmpty()) o.insert(QStringLiteral("detail"), e.detail);
  return o;
}

bool AuditEntryFromRequest(const QJsonObject& o, TAuditEntry& e, QString* error) {
  e = TAuditEntry();
  e.event = o.value(QStringLiteral("event")).toString();
  // One to 32 lower-case letters or hyphens. Because e was reset first, a rejected request leaves
  // a default entry.
  static const QRegularExpression eventName(QStringLiteral("^[a-z-]{1,32}$"));
  if (!eventName.match(e.event).hasMatch()) return Fail(error, QStringLiteral("an audit entry without a valid event"));
  e.key = o.value(QStringLiteral("key")).toString();
  e.secret = o.value(QStringLiteral("secret")).toBool();
  // contains, not value, so an explicit JSON null still counts as an old or new value.
  if (o.contains(QStringLiteral("old"))) e.oldValue = o.value(QStringLiteral("old"));
  if (o.contains(QStringLiteral("new"))) e.newValue = o.value(QStringLiteral("new"));
  e.detail = o.value(QStringLiteral("detail")).toString();
  return true;
}

bool ReadAuditTrail(const QString& folder, std::vector<TAuditRecord>& records, QString* error) {
  records.clear();
  for (const QString& path : AuditFiles(folder)) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Fail(error, QStringLiteral("%1: %2").arg(path, f.errorString()));
    int n = 0;
    while (!f.atEnd()) {
      QByteArray line = f.readLine();
      ++n;
      if (line.endsWith('\n')) line.chop(1);
      // Blank lines are skipped, but n still counts them, so the reported line numbers match the
      // file.
      if (line.isEmpty()) continue;
      bool ok = false;
      TAuditRecord r{path, n, ParseLine(line, &ok)};
      if (!ok) return Fail(error, QStringLiteral("%1 line %2 is not an audit entry").arg(path).arg(n));
      records.push_back(std::move(r));
    }
  }
  return true;
}

bool VerifyAuditTrail(const QString& folder, QString& problem, qint64* entries) {
  problem.clear();
  QByteArray prevHash = AuditHash({});
  qint64 seq = 0;
  QString place = QStringLiteral("the start of the trail");
  for (const QString& path : AuditFiles(folder)) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      problem = QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString());
      return false;
    }
    int n = 0;
    while (!f.atEnd()) {
      QByteArray line = f.readLine();
      ++n;
      const QString here =
          QStringLiteral("entry %1 (%2 line %3)").arg(seq + 1).arg(QDir(folder).relativeFilePath(path)).arg(n);
      // Each written line ends in a line feed; a last line without one means a write stopped part
      // way.
      if (!line.endsWith('\n')) {
        problem = QStringLiteral("%1 is cut short").arg(here);
        return false;
      }
      line.chop(1);
      bool ok = false;
      const QJsonObject o = ParseLine(line, &ok);
      if (!ok) {
        problem = QStringLiteral("%1 is not an audit entry").arg(here);
        return false;
      }
      // Numbering runs on across files, so a rolled month must end exactly where the next file
      // begins.
      if (qint64(o.value(QStringLiteral("seq")).toDouble()) != seq + 1) {
        problem = QStringLiteral("%1 carries number %2: entries are missing or out of order after %3")
                      .arg(here)
                      .arg(qint64(o.value(QStringLiteral("seq")).toDouble()))
                      .arg(place);
        return false;
      }
      // The hash is taken over the line without its line feed, matching how AppendHere chained it.
      if (o.value(QStringLiteral("prev")).toString().toLatin1() != prevHash) {
        problem = QStringLiteral("%1 does not match the entry before it: %2 was changed, removed or moved")
                      .arg(here, seq == 0 ? QStringLiteral("an earlier entry") : place);
        return false;
      }
      prevHash = AuditHash(line);
      ++seq;
      place = QStringLiteral("entry %1").arg(seq);
    }
  }
  // The chain alone cannot reveal entries cut from the end; audit.head holds the last number and
  // hash written. A missing head is accepted only for an empty trail.
  QFile head(QDir(folder).filePath(QStringLiteral("audit.head")));
  if (head.open(QIODevice::ReadOnly)) {
    const QJsonObject h = ParseLine(head.readAll().trimmed());
    const qint64 headSeq = qint64(h.value(QStringLiteral("seq")).toDouble());
    if (headSeq != seq || h.value(QStringLiteral("hash")).toString().toLatin1() != prevHash) {
      problem =
          headSeq > seq
              ? QStringLiteral("entries after entry %1 are missing (the trail recorded %2)").arg(seq).arg(headSeq)
              : QStringLiteral("entry %1 does not match the trail's last recorded entry %2").arg(seq).arg(headSeq);
      return false;
    }
  } else if (seq > 0) {
    problem = QStringLiteral("audit.head is missing: the end of the trail cannot be checked");
    return false;
  }
  if (entries) *entries = seq;
  return true;
}

QString AuditValueText(const QJsonValue& v) {
  if (v.isUndefined()) return QString();
  if (v.isString()) return v.toString();
  // Numbers get 15 significant digits, so 25 prints as "25" and 0.1 as "0.1".
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  // A document holds only arrays or objects, so other values are wrapped in an array and the
  // brackets are cut off: true becomes "true".
  return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QString AuditChangeText(const QJsonObject& e) {
  if (e.value(QStringLiteral("secret")).toBool()) return QStringLiteral("changed (protected value)");
  const bool hasOld = e.contains(QStringLiteral("old")), hasNew = e.contains(QStringLiteral("new"));
  if (hasOld && hasNew)
    return QStringLiteral("%1 -> %2")
        .arg(AuditValueText(e.value(QStringLiteral("old"))), AuditValueText(e.value(QStringLiteral("new"))));
  if (hasNew) return QStringLiteral("set to %1").arg(AuditValueText(e.value(QStringLiteral("new"))));
  if (hasOld) return QStringLiteral("removed (was %1)").arg(AuditValueText(e.value(QStringLiteral("old"))));
  return QString();
}

bool AuditKeyMatches(const QString& key, const QString& pattern) {
  if (pattern.isEmpty()) return true;
  // Without wildcards the text may appear anywhere in the key; with them, the converted pattern
  // has to match the whole key.
  if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
    return key.contains(pattern, Qt::CaseInsensitive);
  const QRegularExpression re(
      QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::DefaultWildcardConversion),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(key).hasMatch();
}

QString AuditFooterText(int year, int month) {
  const QString folder = AuditFolder();
  if (AuditFiles(folder).isEmpty()) return QStringLiteral("Audit trail: none kept on this machine");
  QString problem;
  if (!VerifyAuditTrail(folder, problem)) return QStringLiteral("Audit trail: DOES NOT VERIFY");
  std::vector<TAuditRecord> records;
  // The chain has just verified, so every line parses and the result needs no check.
  ReadAuditTrail(folder, records);
  const QString wanted = QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
  int inMonth = 0;
  // Entries are counted by the local month of their UTC time, so one near midnight at a month's
  // end can fall in the neighbouring month.
  for (const TAuditRecord& r : records)
    if (QDateTime::fromString(r.entry.value(QStringLiteral("utc")).toString(), Qt::ISODateWithMs)
            .toLocalTime()
            .toString(QStringLiteral("yyyy-MM")) == wanted)
      ++inMonth;
  return QStringLiteral("Audit trail verified: %1 entries in the month").arg(inMonth);
}

/*
 * Implements the list and verify commands of sondel-audit as functions that return TAuditExit
 * codes and write only to the streams they are given. ListAudit reads every record with
 * ReadAuditTrail, keeps those whose utc time falls inside the optional bounds and whose key
 * matches the pattern, and prints each one as a text line, as a CSV row or as part of one JSON
 * array. VerifyAudit hands the folder to VerifyAuditTrail and reports either the problem or the
 * number of entries. ParseAuditTime is the parser for the --since and --until values.
 */
#include "tools/audit/auditcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "platform/auditformat.h"

namespace {
// Quotes a field that holds a comma, a quote or a line break, and doubles its quotes, so a"b
// becomes "a""b".
QString CsvField(QString s) {
  if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
      s.contains(QLatin1Char('\r')))
    s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
  // A leading = + - @ would be taken for a formula by a spreadsheet.
  if (!s.isEmpty() && QStringLiteral("=+-@").contains(s.front())) s.prepend(QLatin1Char('\''));
  return s;
}

}  // namespace

// Tries the forms in order: ISO with milliseconds (which also takes an offset or Z), then the same
// text with a space turned into T, then a date alone at the start of that local day. Text that
// fits none of them, or empty text, gives an invalid QDateTime, which main reports as not a time.
QDateTime ParseAuditTime(const QString& text) {
  const QString t = text.trimmed();
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  // For "2026-12-01 08:00:00" the space fails the first parse; "2026-12-01T08:00:00" then succeeds
  // and is read as local time.
  if (!dt.isValid()) dt = QDateTime::fromString(QString(t).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
  if (!dt.isValid()) {
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid()) dt = d.startOfDay();
  }
  return dt;
}

int ListAudit(const QString& folder, const TAuditListOptions& options, QTextStream& out, QTextStream& err) {
  std::vector<TAuditRecord> records;
  QString error;
  // An unreadable trail returns 3 with nothing written to out.
  if (!ReadAuditTrail(folder, records, &error)) {
    err << "sondel-audit: " << error << "\n";
    return aeUnreadable;
  }
  QJsonArray json;
  // CSV rows end in CR LF, and the header row does too.
  if (options.format == QLatin1String("csv")) out << "seq,utc,local,user,program,event,key,old,new,detail\r\n";
  for (const TAuditRecord& r : records) {
    const QJsonObject& e = r.entry;
    // Filtering uses the stored utc field, and QDateTime compares instants, so a local --since and
    // a UTC entry are compared as the same kind of time.
    const QDateTime when = QDateTime::fromString(e.value(QStringLiteral("utc")).toString(), Qt::ISODateWithMs);
    // Both bounds are inclusive.
    if (options.since.isValid() && when < options.since) continue;
    if (options.until.isValid() && when > options.until) continue;
    if (!AuditKeyMatches(e.value(QStringLiteral("key")).toString(), options.keyPattern)) continue;
    if (options.format == QLatin1String("json")) {
      json.append(e);
    } else if (options.format == QLatin1String("csv")) {
      const bool secret = e.value(QStringLiteral("secret")).toBool();
      // JSON keeps numbers as doubles, so seq goes through qint64 and prints without a decimal
      // point.
      QStringList f{QString::number(qint64(e.value(QStringLiteral("seq")).toDouble())),
                    e.value(QStringLiteral("utc")).toString(),
                    e.value(QStringLiteral("local")).toString(),
                    e.value(QStringLiteral("user")).toString(),
                    e.value(QStringLiteral("program")).toString(),
                    e.value(QStringLiteral("event")).toString(),
                    e.value(QStringLiteral("key")).toString(),
                    secret ? QStringLiteral("(protected)") : AuditValueText(e.value(QStringLiteral("old"))),
                    secret ? QStringLiteral("(protected)") : AuditValueText(e.value(QStringLiteral("new"))),
                    e.value(QStringLiteral("detail")).toString()};
      for (QString& s : f) s = CsvField(s);
      out << f.join(QLatin1Char(',')) << "\r\n";
    } else {
      // Text lines show the local time, user, program and event, then the key, the change and the
      // detail only when each is present; a detail of added or removed is left out.
      out << e.value(QStringLiteral("local")).toString() << "  " << e.value(QStringLiteral("user")).toString() << " ("
          << e.value(QStringLiteral("program")).toString() << ")  " << e.value(QStringLiteral("event")).toString();
      const QString key = e.value(QStringLiteral("key")).toString();
      if (!key.isEmpty()) out << "  " << key;
      const QString change = AuditChangeText(e);
      if (!change.isEmpty()) out << "  " << change;
      const QString detail = e.value(QStringLiteral("detail")).toString();
      if (!detail.isEmpty() && detail != QLatin1String("added") && detail != QLatin1String("removed"))
        out << "  [" << detail << "]";
      out << "\n";
    }
  }
  // The JSON array is printed once, after every record has been filtered.
  if (options.format == QLatin1String("json")) out << QJsonDocument(json).toJson(QJsonDocument::Indented);
  return aeOk;
}

int VerifyAudit(const QString& folder, QTextStream& out, QTextStream& err) {
  QString problem;
  qint64 entries = 0;
  // A broken chain returns 1 with the problem on err; an intact one prints the number of entries.
  if (!VerifyAuditTrail(folder, problem, &entries)) {
    err << "sondel-audit: the audit trail in " << folder << " does not verify: " << problem << "\n";
    return aeBroken;
  }
  out << "The audit trail in " << folder << " is intact: " << entries << " entries.\n";
  return aeOk;
}

/*
 * Reads the archive tool's settings file, made of "db = PATH" and "site = HOST:PORT ZONE NAME"
 * lines, and skips blank lines and lines starting with #. ReadArchiveConfig resets the result and
 * keeps the last db value. It appends a site only after ParseServiceAddress splits the address and
 * the zone and name pass IsZoneName and SiteNameProblem. The first bad line stops reading with an
 * error naming the file and the line.
 */
#include "tools/archive/archiveconfig.h"

#include <QFile>
#include <QRegularExpression>

#include "tools/archive/archivenames.h"
#include "tools/archive/archivetime.h"

bool ParseServiceAddress(const QString& text, QString& host, quint16& port) {
  // The last colon is taken, so "[::1]:8080" keeps the IPv6 host whole and the brackets are then
  // stripped to "::1"; a colon at index 0 or none at all fails.
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return false;
  host = text.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
  bool ok = false;
  const int p = text.mid(colon + 1).toInt(&ok);
  // The port must lie in 1..65535, and "[]:80" leaves an empty host, which fails too.
  if (!ok || p <= 0 || p > 65535 || host.isEmpty()) return false;
  port = quint16(p);
  return true;
}

bool ReadArchiveConfig(const QString& path, TArchiveConfig& out, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    return false;
  }
  auto fail = [&](int line, const QString& why) {
    if (error) *error = QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(why);
    return false;
  };
  // NAME is the rest of the value, so it may hold spaces: "db1:7000 Europe/Berlin Cold store"
  // gives the name "Cold store".
  static const QRegularExpression kSite(QStringLiteral(R"(^(\S+)\s+(\S+)\s+(.+)$)"));
  // The result is reset first; on failure it still holds whatever lines before the bad one added.
  out = TArchiveConfig();
  int number = 0;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    // Blank and comment lines are counted too, so the line in an error matches the file.
    ++number;
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return fail(number, QStringLiteral("expected \"db = ...\" or \"site = HOST:PORT ZONE NAME\""));
    const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("db")) {
      out.db = value;
    } else if (key == QLatin1String("site")) {
      const QRegularExpressionMatch m = kSite.match(value);
      TArchiveSite site;
      if (!m.hasMatch() || !ParseServiceAddress(m.captured(1), site.host, site.port))
        return fail(number, QStringLiteral("a site is written HOST:PORT ZONE NAME"));
      site.zone = m.captured(2);
      site.name = m.captured(3);
      if (!IsZoneName(site.zone)) return fail(number, QStringLiteral("unknown time zone ") + site.zone);
      const QString problem = SiteNameProblem(site.name);
      if (!problem.isEmpty()) return fail(number, problem);
      out.sites << site;
    } else {
      return fail(number, QStringLiteral("unknown setting ") + key);
    }
  }
  return true;
}

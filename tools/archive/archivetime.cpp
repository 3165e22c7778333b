/*
 * Converts between wall times in a site's time zone and UTC instants, and parses the tool's time
 * arguments. TSiteClock answers UTC offsets one quarter hour at a time and caches each answer by
 * its quarter. Wall times keep two caches, one for the earlier and one for the later reading of a
 * repeated hour; UTC instants keep a third. ParseTimeArgument fills a TTimeArgument with the wall
 * time and, when an offset, Z or zone name follows, the UTC instant too.
 */
#include "tools/archive/archivetime.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <QRegularExpression>

QString MachineZone() {
  const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
  return IsZoneName(id) ? id : QStringLiteral("UTC");
}

bool IsZoneName(const QString& zone) {
  static const QRegularExpression kName(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9_+\-]*(/[A-Za-z0-9_+\-]+)*$)"));
  return kName.match(zone).hasMatch() && QTimeZone(zone.toUtf8()).isValid();
}

TSiteClock::TSiteClock(const QString& zone) : fZone(zone.toUtf8()) {}

int TSiteClock::Offset(qint64 wall, bool later) {
  // Rounds down for negative times as well: -1 gives (-900)/900 = -1, the quarter starting at
  // -900. Plain -1/900 would give 0 and share the entry of the next quarter.
  const qint64 key = wall >= 0 ? wall / 900 : (wall - 899) / 900;
  auto& cache = fCache[later ? 1 : 0];
  const auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  // Changes fall on whole quarter hours, so one answer serves the quarter.
  const int offset = Compute(key * 900, later);
  cache.insert(key, offset);
  return offset;
}

int TSiteClock::UtcOffset(qint64 utc) {
  const qint64 key = utc >= 0 ? utc / 900 : (utc - 899) / 900;
  const auto it = fUtcCache.constFind(key);
  if (it != fUtcCache.constEnd()) return *it;
  const int offset = fZone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(key * 900, Qt::UTC));
  fUtcCache.insert(key, offset);
  return offset;
}

int TSiteClock::Compute(qint64 wall, bool later) const {
  auto at = [&](qint64 utc) { return fZone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC)); };
  // Each candidate offset is taken a day away on either side, and it fits if the instant it yields
  // for this wall time has that same offset. If neither fits, the wall time falls in a skipped
  // hour and the earlier offset is used.
  const int before = at(wall - 86400), after = at(wall + 86400);
  const bool beforeFits = at(wall - before) == before, afterFits = at(wall - after) == after;
  if (beforeFits && afterFits && before != after)  // a repeated hour: the larger offset comes first
    return later ? std::min(before, after) : std::max(before, after);
  if (beforeFits) return before;
  if (afterFits) return after;
  return before;
}

QByteArray OffsetText(int seconds) {
  const char sign = seconds < 0 ? '-' : '+';
  // Offset in whole minutes: -19800 gives a = 330, printed as "-05:30".
  const int a = std::abs(seconds) / 60;
  char out[16];  // room for any int, though offsets stay within a day
  std::snprintf(out, sizeof out, "%c%02d:%02d", sign, a / 60, a % 60);
  return out;
}

bool ParseTimeArgument(const QString& text, TTimeArgument& out) {
  static const QRegularExpression kTime(
      QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:\s*(Z|[+-]\d{2}(?::?\d{2})?)|\s+(\S+))?$)"));
  const QRegularExpressionMatch m = kTime.match(text.trimmed());
  if (!m.hasMatch()) return false;
  QString clock = m.captured(2);
  // The stored wall text always carries seconds.
  if (clock.size() == 5) clock += QStringLiteral(":00");
  const QDateTime wall = QDateTime::fromString(m.captured(1) + 'T' + clock, Qt::ISODate);
  if (!wall.isValid()) return false;
  // Reading the wall fields as UTC gives a zone-free count of seconds to subtract offsets from.
  const QDateTime asUtc(wall.date(), wall.time(), Qt::UTC);
  out.wall = m.captured(1) + ' ' + clock;
  out.wallSeconds = asUtc.toSecsSinceEpoch();
  out.utc.clear();
  int offset = 0;
  if (!m.captured(3).isEmpty()) {
    const QString o = m.captured(3);
    if (o != QLatin1String("Z")) {
      const QString digits = QString(o.mid(1)).remove(QLatin1Char(':'));
      // "+0530" and "+05:30" both give digits "0530", so h = 5, n = 30 and offset 19800.
      const int h = digits.left(2).toInt(), n = digits.size() > 2 ? digits.mid(2).toInt() : 0;
      if (h > 15 || n > 59) return false;
      offset = (o[0] == QLatin1Char('-') ? -1 : 1) * (h * 3600 + n * 60);
    }
  } else if (!m.captured(4).isEmpty()) {
    if (!IsZoneName(m.captured(4))) return false;
    offset = TSiteClock(m.captured(4)).Offset(out.wallSeconds, false);
  } else {
    // With no offset or zone given, utc stays empty and only the wall time is known.
    return true;
  }
  // 12:00 at +02:00 gives 10:00 UTC.
  out.utcSeconds = out.wallSeconds - offset;
  out.utc = QDateTime::fromSecsSinceEpoch(out.utcSeconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral("+00");
  return true;
}

bool IsAfter(const TTimeArgument& a, const TTimeArgument& b) {
  if (!a.utc.isEmpty() && !b.utc.isEmpty()) return a.utcSeconds > b.utcSeconds;
  // If either side has no UTC instant, both are compared as wall times.
  return a.wallSeconds > b.wallSeconds;
}

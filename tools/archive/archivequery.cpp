#include "tools/archive/archivequery.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <map>

#include "tools/archive/archivedb.h"
#include "desktop/data/kvxbiz.h"

bool QueryReadings(TArchiveDb& db, int serial, const QString& site, const TTimeArgument& from, const TTimeArgument& to,
                   const QString& format, QByteArray& out, QString* error) {
  TArchiveResult known;
  if (!db.Exec("SELECT EXISTS (SELECT 1 FROM transmitters WHERE serial = $1), "
               "$2::text IS NULL OR EXISTS (SELECT 1 FROM sites WHERE name = $2)",
               {QString::number(serial), site}, &known, error))
    return false;
  if (known.Bytes(0, 1) != "t") {
    if (error) *error = QStringLiteral("no site %1 in the archive").arg(site);
    return false;
  }
  if (known.Bytes(0, 0) != "t") {
    if (error) *error = QStringLiteral("no transmitter with serial number %1 in the archive").arg(serial);
    return false;
  }
  auto instant = [](const TTimeArgument& t) { return t.utc.isEmpty() ? QString() : t.utc; };
  auto wall = [](const TTimeArgument& t) { return t.utc.isEmpty() ? t.wall : QString(); };
  TArchiveResult r;
  if (!db.Exec("SELECT to_char(r.time AT TIME ZONE s.time_zone, 'YYYY-MM-DD\"T\"HH24:MI'),"
               " extract(epoch FROM (r.time AT TIME ZONE s.time_zone) - (r.time AT TIME ZONE 'UTC'))::int,"
               " r.temperature, r.humidity, r.valid, s.name, r.state"
               " FROM sites s JOIN readings r ON r.site_id = s.id"
               " WHERE r.serial = $1 AND ($2::text IS NULL OR s.name = $2)"
               " AND r.time >= COALESCE($3::timestamptz, $4::timestamp AT TIME ZONE s.time_zone)"
               " AND r.time < COALESCE($5::timestamptz, $6::timestamp AT TIME ZONE s.time_zone)"
               " ORDER BY r.time, s.name",
               {QString::number(serial), site, instant(from), wall(from), instant(to), wall(to)}, &r, error))
    return false;
  auto time = [&](int i) { return r.Bytes(i, 0) + OffsetText(int(r.Int(i, 1))); };
  if (format == QLatin1String("json")) {
    QJsonArray rows;
    auto number = [&](int i, int col) {
      return r.IsNull(i, col) ? QJsonValue() : QJsonValue(r.Bytes(i, col).toDouble());
    };
    for (int i = 0; i < r.Rows(); ++i)
      rows.append(QJsonObject{{"time", QString::fromLatin1(time(i))},
                              {"site", r.Text(i, 5)},
                              {"temperature", number(i, 2)},
                              {"humidity", number(i, 3)},
                              {"valid", r.Bytes(i, 4) == "t"},
                              {"state", int(r.Int(i, 6))}});
    out = QJsonDocument(QJsonObject{{"serial", serial}, {"readings", rows}}).toJson(QJsonDocument::Indented);
    return true;
  }
  // A site name is quoted as CSV quotes a field.
  auto field = [](QString text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) return text.toUtf8();
    return (QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"')).toUtf8();
  };
  out = "time,temperature,humidity,valid,site\n";
  for (int i = 0; i < r.Rows(); ++i)
    out += time(i) + ',' + r.Bytes(i, 2) + ',' + r.Bytes(i, 3) + ',' + (r.Bytes(i, 4) == "t" ? "1" : "0") + ',' +
           field(r.Text(i, 5)) + '\n';
  return true;
}

namespace {

// Per section (channel key, compared without case) and day (0 = the month):
// count, high, low, sum and sum of squares of the valid readings; the first
// key met names the section, the last reading titles it.
const char* const kMonthStats = R"SQL(
WITH v AS (
  SELECT r.time, r.serial, r.name, r.port, rc.name AS receiver, r.kind,
         CASE WHEN $4 THEN r.temperature ELSE r.temperature * 9 / 5 + 32 END AS temperature, r.humidity,
         extract(day FROM r.time AT TIME ZONE $5)::int AS day
  FROM readings r JOIN receivers rc ON rc.id = r.receiver_id
  WHERE r.site_id = $1 AND r.time >= ($2::timestamp AT TIME ZONE $5) AND r.time < ($3::timestamp AT TIME ZONE $5)
    AND r.valid AND r.kind IN ('B', 'R', 'T')
), ch AS (
  SELECT time, day, serial, name, port, receiver,
         COALESCE(NULLIF(name, ''), serial::text) || CASE WHEN kind = 'B' THEN 'B' ELSE 'R' END AS key,
         'T' AS letter, temperature AS value
  FROM v WHERE temperature IS NOT NULL
  UNION ALL
  SELECT time, day, serial, name, port, receiver, COALESCE(NULLIF(name, ''), serial::text) || 'Z',
         'Z', humidity
  FROM v WHERE kind = 'T' AND humidity IS NOT NULL
)
SELECT lower(key) AS section, day, count(*),
       max(value), min(value), sum(value::numeric), sum(value::numeric * value::numeric),
       (array_agg(key ORDER BY time, serial))[1],
       (array_agg(name ORDER BY time DESC, serial DESC))[1],
       (array_agg(serial ORDER BY time DESC, serial DESC))[1],
       (array_agg(port ORDER BY time DESC, serial DESC))[1],
       (array_agg(receiver ORDER BY time DESC, serial DESC))[1],
       (array_agg(letter))[1]
FROM ch GROUP BY GROUPING SETS ((lower(key)), (lower(key), day))
)SQL";

// Per transmitter and day (0 = the month): the sum that makes the mean
// kinetic temperature over the valid temperatures, their number, and the
// scans with a valid reading.
const char* const kQuality = R"SQL(
SELECT r.serial, extract(day FROM r.time AT TIME ZONE $5)::int AS day,
       sum(exp(-$4::float8 / (r.temperature + 273.15))) FILTER (WHERE r.valid_temperature),
       count(*) FILTER (WHERE r.valid_temperature), count(*) FILTER (WHERE r.valid),
       (array_agg(COALESCE(r.name, '') ORDER BY r.time DESC))[1]
FROM readings r
WHERE r.site_id = $1 AND r.time >= ($2::timestamp AT TIME ZONE $5) AND r.time < ($3::timestamp AT TIME ZONE $5)
  AND r.kind IN ('B', 'R', 'T') AND (r.valid OR r.valid_temperature)
GROUP BY GROUPING SETS ((r.serial), (r.serial, extract(day FROM r.time AT TIME ZONE $5)::int))
)SQL";

struct TSection {
  QString key, title;
  QJsonObject days;
};

}  // namespace

bool MonthStatsJson(TArchiveDb& db, const QString& site, int year, int month, bool metric,
                    const TQualitySettings& quality, QByteArray& out, QString* error) {
  const QDate first(year, month, 1);
  if (!first.isValid()) {
    if (error) *error = QStringLiteral("no such month");
    return false;
  }
  TArchiveResult r;
  if (!db.Exec("SELECT id, time_zone FROM sites WHERE name = $1", {site}, &r, error)) return false;
  if (r.Rows() == 0) {
    if (error) *error = QStringLiteral("no site %1 in the archive").arg(site);
    return false;
  }
  const QString siteId = r.Text(0, 0), zone = r.Text(0, 1);
  if (!db.Exec(kMonthStats,
               {siteId, first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate),
                metric ? QStringLiteral("true") : QStringLiteral("false"), zone},
               &r, error))
    return false;
  std::map<QString, TSection> sections;
  for (int i = 0; i < r.Rows(); ++i) {
    TSection& s = sections[r.Text(i, 0)];
    const bool month = r.IsNull(i, 1);
    const long long count = r.Int(i, 2);
    const long double sum = std::strtold(r.Bytes(i, 5).constData(), nullptr);
    const long double squares = std::strtold(r.Bytes(i, 6).constData(), nullptr);
    const long double ave = sum / count;
    const long double variance = squares / count - ave * ave;
    s.days.insert(month ? QStringLiteral("0") : r.Text(i, 1),
                  QJsonObject{{"count", count},
                              {"high", r.Bytes(i, 3).toDouble()},
                              {"low", r.Bytes(i, 4).toDouble()},
                              {"ave", double(ave)},
                              {"stdv", variance < 0 ? 0.0 : double(std::sqrt(variance))}});
    if (month) {
      s.key = r.Text(i, 7);
      const bool humidity = r.Text(i, 12) == QLatin1String("Z");
      const QString suffix = humidity ? QStringLiteral("  Humidity (% RH)")
                             : metric ? QStringLiteral("  Temperature (\u00B0C)")
                                      : QStringLiteral("  Temperature (\u00B0F)");
      s.title = r.Text(i, 8) + QStringLiteral(" (S/N:") + r.Text(i, 9) + QStringLiteral("), ") +
                gBiz->SensorName(uint8_t(r.Int(i, 10))) + QStringLiteral(" on receiver ID: ") + r.Text(i, 11) + suffix;
    }
  }
  // The report's order: case-insensitive, English collation.
  QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<const TSection*> order;
  for (const auto& [lower, s] : sections) order.push_back(&s);
  std::sort(order.begin(), order.end(),
            [&](const TSection* a, const TSection* b) { return collator.compare(a->key, b->key) < 0; });
  QJsonArray list;
  for (const TSection* s : order) list.append(QJsonObject{{"key", s->key}, {"title", s->title}, {"days", s->days}});
  out = QJsonDocument(QJsonObject{{"sections", list}}).toJson(QJsonDocument::Indented);

  TQualityFigures figures;
  figures.Settings = quality;
  if (!db.Exec(kQuality,
               {siteId, first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate),
                QString::number(quality.ActivationOverR, 'g', 17), zone},
               &r, error))
    return false;
  for (int i = 0; i < r.Rows(); ++i) {
    TTransmitterQuality& q = figures.Transmitters[int32_t(r.Int(i, 0))];
    const int day = r.IsNull(i, 1) ? 0 : int(r.Int(i, 1));
    if (r.Int(i, 3) > 0) q.Mkt[day] = TMktSum{std::strtold(r.Bytes(i, 2).constData(), nullptr), int(r.Int(i, 3))};
    if (day > 0 && r.Int(i, 4) > 0) q.Valid[day] = int(r.Int(i, 4));
    if (day == 0) q.Name = r.Text(i, 5);
  }
  out = AddQualityToStatsJson(out, figures);
  return true;
}

/*
 * Answers two archive queries. QueryReadings checks that the serial and site exist, turns the
 * from/to arguments into bounds for each site and fetches each site's readings of one transmitter.
 * It then merges them by time and writes CSV or JSON, with times in each site's zone and offset.
 * MonthStatsJson folds a month's per-day sums into sections per channel key, orders them as the
 * report does and writes them as JSON. It then adds per-transmitter quality figures, taken from
 * the same sums or, when the requested ΔH/R differs, recomputed from the readings.
 */
#include "tools/archive/archivequery.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "desktop/data/kvxbiz.h"
#include "tools/archive/archivedaily.h"
#include "tools/archive/archivedb.h"

namespace {

// "2009-07-01T08:02" of seconds since 1970 taken as a wall time.
void AppendWallMinute(QByteArray& out, qint64 wall) {
  // Floor division keeps negative counts on the right day: wall = -1 gives days = -1 and minute =
  // 1439, which is 23:59 of 1969-12-31.
  const qint64 days = wall >= 0 ? wall / 86400 : (wall - 86399) / 86400;
  const int minute = int((wall - days * 86400) / 60);
  // Civil date of a day count (H. Hinnant's algorithm).
  const qint64 z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  // Months count from March (mp 0 is March, 10 is January), so the leap day ends the counted year;
  // y then adds one for January and February.
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1), m = int(mp < 10 ? mp + 3 : mp - 9);
  const qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[24];
  const int n = std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d", static_cast<long long>(y), m, d,
                              minute / 60, minute % 60);
  out.append(text, n);
}

}  // namespace

bool QueryReadings(TArchiveDb& db, int serial, const QString& site, const TTimeArgument& from, const TTimeArgument& to,
                   const QString& format, QByteArray& out, QString* error) {
  TArchiveResult known;
  // One round trip checks both facts; the second column is true when $2 is SQL NULL, so a NULL
  // site passes.
  if (!db.Exec("SELECT EXISTS (SELECT 1 FROM transmitters WHERE serial = $1), "
               "$2::text IS NULL OR EXISTS (SELECT 1 FROM sites WHERE name = $2)",
               {QString::number(serial), site}, &known, error))
    return false;
  // The site is checked before the transmitter, so an unknown site is reported even when the
  // serial is unknown too.
  if (known.Bytes(0, 1) != "t") {
    if (error) *error = QStringLiteral("no site %1 in the archive").arg(site);
    return false;
  }
  if (known.Bytes(0, 0) != "t") {
    if (error) *error = QStringLiteral("no transmitter with serial number %1 in the archive").arg(serial);
    return false;
  }
  // A time with an offset or zone goes as an instant. One without goes as wall text, which the
  // next query reads in each site's own zone, so 00:00 means local midnight at every site.
  auto instant = [](const TTimeArgument& t) { return t.utc.isEmpty() ? QString() : t.utc; };
  auto wall = [](const TTimeArgument& t) { return t.utc.isEmpty() ? t.wall : QString(); };
  // The range of each site first: then each site's readings come from its
  // key with fixed bounds, which also leaves out the other months.
  TArchiveResult sites;
  // Columns 3 and 4 are the bounds as instants; COALESCE takes the instant when one is given, else
  // the wall time read in the site's zone.
  if (!db.Exec("SELECT id, name, time_zone, COALESCE($2::timestamptz, $3::timestamp AT TIME ZONE time_zone),"
               " COALESCE($4::timestamptz, $5::timestamp AT TIME ZONE time_zone)"
               " FROM sites WHERE $1::text IS NULL OR name = $1 ORDER BY name",
               {site, instant(from), wall(from), instant(to), wall(to)}, &sites, error))
    return false;
  std::vector<TArchiveResult> parts;
  struct TRow {
    qint64 time;
    int part, row;
  };
  std::vector<TRow> rows;
  // Exactly one part is pushed per site, so a row's part index is also that site's row in sites,
  // which siteName and clocks rely on.
  for (int s = 0; s < sites.Rows(); ++s) {
    TArchiveResult part;
    // Times as seconds: the site's wall time is made here, with an offset
    // looked up once per quarter hour instead of per reading.
    if (!db.Exec("SELECT date_part('epoch', time)::bigint, temperature, humidity, valid, state"
                 " FROM readings WHERE site_id = $1 AND serial = $2 AND time >= $3::timestamptz"
                 " AND time < $4::timestamptz ORDER BY time",
                 {sites.Text(s, 0), QString::number(serial), sites.Text(s, 3), sites.Text(s, 4)}, &part, error))
      return false;
    for (int i = 0; i < part.Rows(); ++i) rows.push_back(TRow{part.Int(i, 0), int(parts.size()), i});
    parts.push_back(part);
  }
  // By time, then site name (the sites came in name order).
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.time < b.time; });
  auto text = [&](size_t i, int col) { return parts[size_t(rows[i].part)].Text(rows[i].row, col); };
  auto bytes = [&](size_t i, int col) { return parts[size_t(rows[i].part)].Bytes(rows[i].row, col); };
  auto isNull = [&](size_t i, int col) { return parts[size_t(rows[i].part)].IsNull(rows[i].row, col); };
  auto siteName = [&](size_t i) { return sites.Text(rows[i].part, 1); };
  std::vector<TSiteClock> clocks;
  for (int i = 0; i < sites.Rows(); ++i) clocks.emplace_back(sites.Text(i, 2));
  // Times in the site's zone with its offset (whose text changes seldom).
  int lastOffset = std::numeric_limits<int>::min();
  QByteArray offsetText;
  auto appendTime = [&](QByteArray& to, size_t i) {
    const int offset = clocks[size_t(rows[i].part)].UtcOffset(rows[i].time);
    if (offset != lastOffset) offsetText = OffsetText(lastOffset = offset);
    // Adding the offset turns UTC seconds into wall seconds: 23:30Z at +01:00 prints as 00:30 of
    // the next day.
    AppendWallMinute(to, rows[i].time + offset);
    to += offsetText;
  };
  if (format == QLatin1String("json")) {
    QJsonArray list;
    auto number = [&](size_t i, int col) {
      // A NULL reading becomes JSON null, not 0.
      return isNull(i, col) ? QJsonValue() : QJsonValue(bytes(i, col).toDouble());
    };
    for (size_t i = 0; i < rows.size(); ++i) {
      QByteArray time;
      appendTime(time, i);
      list.append(QJsonObject{{"time", QString::fromLatin1(time)},
                              {"site", siteName(i)},
                              {"temperature", number(i, 1)},
                              {"humidity", number(i, 2)},
                              {"valid", bytes(i, 3) == "t"},
                              {"state", text(i, 4).toInt()}});
    }
    out = QJsonDocument(QJsonObject{{"serial", serial}, {"readings", list}}).toJson(QJsonDocument::Indented);
    return true;
  }
  // A site name is quoted as CSV quotes a field.
  auto field = [](QString text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))) return text.toUtf8();
    return (QLatin1Char('"') + text.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"')).toUtf8();
  };
  std::vector<QByteArray> siteFields;
  // Each site name is quoted once, not once per row.
  for (int i = 0; i < sites.Rows(); ++i) siteFields.push_back(field(sites.Text(i, 1)));
  out = "time,temperature,humidity,valid,site\n";
  // 64 bytes per row is an estimate to avoid regrowth; the buffer still grows if rows are longer.
  out.reserve(out.size() + qsizetype(rows.size()) * 64);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TArchiveResult& p = parts[size_t(rows[i].part)];
    const int row = rows[i].row;
    appendTime(out, i);
    out += ',';
    out += p.Value(row, 1);
    out += ',';
    out += p.Value(row, 2);
    // valid is written as 1 or 0 by comparing its text's first byte with 't'.
    out += *p.Value(row, 3) == 't' ? ",1," : ",0,";
    out += siteFields[size_t(rows[i].part)];
    out += '\n';
  }
  return true;
}

namespace {

// The month's per-day sums of a site, with the receiver's name.
const char* const kMonthDaily = R"SQL(
SELECT extract(day FROM d.day)::int, d.serial, d.name, d.port, rc.name, d.kind,
       d.t_count, d.t_low, d.t_high, d.t_sum, d.t_m2, extract(epoch FROM d.t_first)::bigint,
       extract(epoch FROM d.t_last)::bigint,
       d.h_count, d.h_low, d.h_high, d.h_sum, d.h_m2, extract(epoch FROM d.h_first)::bigint,
       extract(epoch FROM d.h_last)::bigint,
       d.mkt_count, d.mkt_sum, d.valid_count, extract(epoch FROM d.last_valid)::bigint
FROM readings_daily d JOIN receivers rc ON rc.id = d.receiver_id
WHERE d.site_id = $1 AND d.day >= $2::date AND d.day < $3::date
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

// A section of the statistics (a channel key, compared without case): per
// day (0 the month) the combined sums; the first key met names it, the last
// reading titles it.
struct TSection {
  // Keyed by day of the month, with 0 holding the merge of the whole month.
  std::map<int, TDailyChannel> days;
  QString key, title;
  // These start at extremes so the first channel met sets both. Pairs compare time, then serial,
  // so on a tie the smaller serial gives the key and the larger serial gives the title.
  std::pair<qint64, int32_t> first{std::numeric_limits<qint64>::max(), 0}, last{std::numeric_limits<qint64>::min(), 0};
};

QJsonObject DayJson(const TDailyChannel& c, bool fahrenheit) {
  // This is the population variance m2/count; count is positive because only channels with
  // readings are merged.
  const long double ave = c.Mean(), variance = c.m2 / c.count;
  // A variance at or below zero gives a deviation of 0.
  const double stdv = variance > 0 ? double(std::sqrt(variance)) : 0.0;
  // Fahrenheit as the report converts each value.
  auto f = [](double v) { return v * 9 / 5 + 32; };
  return QJsonObject{{"count", c.count},
                     {"high", fahrenheit ? f(c.high) : c.high},
                     {"low", fahrenheit ? f(c.low) : c.low},
                     {"ave", fahrenheit ? double(ave * 9 / 5 + 32) : double(ave)},
                     {"stdv", fahrenheit ? stdv * 9 / 5 : stdv}};
}

}  // namespace

bool MonthStatsJson(TArchiveDb& db, const QString& site, int year, int month, bool metric,
                    const TQualitySettings& quality, QByteArray& out, QString* error) {
  const QDate first(year, month, 1);
  // QDate refuses month 13 or 0, so those fail here.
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
  double dailyActivation = 0;
  // This is the ΔH/R the per-day sums were built with, compared with the requested one below.
  if (!DailyActivation(db, dailyActivation, error)) return false;
  TArchiveResult d;
  // Half-open range of dates: December 2009 reads from 2009-12-01 up to, but not including,
  // 2010-01-01.
  if (!db.Exec(kMonthDaily, {siteId, first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate)}, &d, error))
    return false;
  std::map<QString, TSection> sections;
  TQualityFigures figures;
  figures.Settings = quality;
  std::map<int32_t, qint64> named;  // the time of the reading that names a transmitter
  for (int i = 0; i < d.Rows(); ++i) {
    const int day = int(d.Int(i, 0));
    const int32_t serial = int32_t(d.Int(i, 1));
    const QString name = d.Text(i, 2), receiver = d.Text(i, 4);
    const int port = int(d.Int(i, 3));
    const char kind = d.Bytes(i, 5).at(0);
    // Temperatures (columns from 6), humidities (from 13).
    for (const int at : {6, 13}) {
      // A zero count means no reading of that channel on that day.
      if (d.Int(i, at) == 0) continue;
      TDailyChannel c;
      c.count = d.Int(i, at);
      c.low = d.Bytes(i, at + 1).toDouble();
      c.high = d.Bytes(i, at + 2).toDouble();
      c.sum = d.Bytes(i, at + 3).toDouble();
      c.m2 = d.Bytes(i, at + 4).toDouble();
      c.first = d.Int(i, at + 5);
      c.last = d.Int(i, at + 6);
      const bool humidity = at == 13;
      // The key is the name, or the serial when unnamed, plus Z for humidity, B for kind B and R
      // otherwise. A kind-R temperature of "Freezer" gives "FreezerR", and its lowercase form is
      // the map key, so case variants merge.
      const QString key = (name.isEmpty() ? QString::number(serial) : name) + (humidity      ? QStringLiteral("Z")
                                                                               : kind == 'B' ? QStringLiteral("B")
                                                                                             : QStringLiteral("R"));
      TSection& s = sections[key.toLower()];
      // Each day's sums also go into day 0, the month.
      s.days[day].Merge(c);
      s.days[0].Merge(c);
      if (std::make_pair(c.first, serial) < s.first) {
        s.first = {c.first, serial};
        s.key = key;
      }
      if (std::make_pair(c.last, serial) > s.last) {
        s.last = {c.last, serial};
        const QString suffix = humidity ? QStringLiteral("  Humidity (% RH)")
                               : metric ? QStringLiteral("  Temperature (\u00B0C)")
                                        : QStringLiteral("  Temperature (\u00B0F)");
        s.title = name + QStringLiteral(" (S/N:") + QString::number(serial) + QStringLiteral("), ") +
                  gBiz->SensorName(uint8_t(port)) + QStringLiteral(" on receiver ID: ") + receiver + suffix;
      }
    }
    TTransmitterQuality& q = figures.Transmitters[serial];
    const qint64 lastValid = d.Int(i, 23);
    // The transmitter's name comes from the row with its latest last_valid time; try_emplace
    // reports a serial not seen before.
    auto [it, fresh] = named.try_emplace(serial, lastValid);
    if (fresh || lastValid > it->second) {
      it->second = lastValid;
      q.Name = name;
    }
    // MKT sums add into both the day and the month (0); valid counts below are kept only per day.
    if (const int count = int(d.Int(i, 20)); count > 0) {
      const long double sum = d.Bytes(i, 21).toDouble();
      for (const int k : {day, 0}) {
        q.Mkt[k].Sum += sum;
        q.Mkt[k].Count += count;
      }
    }
    if (const int valid = int(d.Int(i, 22)); valid > 0) q.Valid[day] += valid;
  }
  // The report's order: case-insensitive, English collation.
  QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<const TSection*> order;
  for (const auto& [lower, s] : sections) order.push_back(&s);
  std::sort(order.begin(), order.end(),
            [&](const TSection* a, const TSection* b) { return collator.compare(a->key, b->key) < 0; });
  QJsonArray list;
  for (const TSection* s : order) {
    QJsonObject days;
    // Humidity sections (key ending in Z) stay in % RH whatever the unit.
    const bool fahrenheit = !metric && !s->key.endsWith(QLatin1Char('Z'));
    for (const auto& [day, c] : s->days) days.insert(QString::number(day), DayJson(c, fahrenheit));
    list.append(QJsonObject{{"key", s->key}, {"title", s->title}, {"days", days}});
  }
  // The sections are written now; the quality figures are added to this JSON at the end.
  out = QJsonDocument(QJsonObject{{"sections", list}}).toJson(QJsonDocument::Indented);

  // The per-day sums hold the MKT terms of one ΔH/R; another takes them
  // from the readings.
  if (quality.ActivationOverR != dailyActivation) {
    figures.Transmitters.clear();
    if (!db.Exec(kQuality,
                 {siteId, first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate),
                  QString::number(quality.ActivationOverR, 'g', 17), zone},
                 &r, error))
      return false;
    for (int i = 0; i < r.Rows(); ++i) {
      TTransmitterQuality& q = figures.Transmitters[int32_t(r.Int(i, 0))];
      // The per-serial grouping set leaves day NULL; that row becomes the month, 0.
      const int day = r.IsNull(i, 1) ? 0 : int(r.Int(i, 1));
      // strtold keeps the long double precision of the summed exponentials.
      if (r.Int(i, 3) > 0) q.Mkt[day] = TMktSum{std::strtold(r.Bytes(i, 2).constData(), nullptr), int(r.Int(i, 3))};
      if (day > 0 && r.Int(i, 4) > 0) q.Valid[day] = int(r.Int(i, 4));
      // The month row's name is the one from the transmitter's latest counted reading.
      if (day == 0) q.Name = r.Text(i, 5);
    }
  }
  out = AddQualityToStatsJson(out, figures);
  return true;
}

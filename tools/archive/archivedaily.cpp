/*
 * Keeps per-day sums of readings in memory and adds them to readings_daily. TDailyChannel holds a
 * channel's count, extremes, first and last times, sum and sum of squared deviations.
 * TDailyTotals::Add files each reading under its TDailyKey in an ordered map. Store then sends
 * every group as parallel text arrays in one INSERT ... ON CONFLICT, which combines them with
 * stored rows the same way Merge combines two channels. RebuildDailySums recomputes a site's rows
 * from readings in SQL. DailyActivation reads the ΔH/R that TDailyTotals must be built with, so
 * its MKT terms match the stored ones.
 */
#include "tools/archive/archivedaily.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <tuple>

#include "desktop/reports/qualityfigures.h"
#include "tools/archive/archivedb.h"

void TDailyChannel::Add(double value, qint64 time) {
  // Welford's update: the squared deviations stay exact enough for a
  // standard deviation of readings that hardly change.
  const long double before = Mean();
  // Mean() is read once before and once after count and sum change, giving the old and new means.
  // Example: 10 then 12. The second call has before = 10 and a new mean of 11, so m2 grows by
  // (12-10)*(12-11) = 2, and m2/count = 1 is the population variance.
  ++count;
  sum += value;
  m2 += (value - before) * (value - Mean());
  // The first value sets the extremes and times outright, since the zero defaults would otherwise
  // hold low, high and first at 0.
  if (count == 1) {
    low = high = value;
    first = last = time;
    return;
  }
  low = std::min(low, value);
  high = std::max(high, value);
  first = std::min(first, time);
  last = std::max(last, time);
}

void TDailyChannel::Merge(const TDailyChannel& o) {
  // An empty side adds nothing. Copying o whole into an empty one keeps the zero defaults of low,
  // high and times out of the result.
  if (o.count == 0) return;
  if (count == 0) {
    *this = o;
    return;
  }
  // Taken before sum and count change, because Mean() reads them. Example: {9, 11} (count 2, mean
  // 10, m2 2) merged with {13} gives delta 3 and m2 = 2 + 0 + 9*2*1/3 = 8, the m2 of 9, 11, 13
  // about 11.
  const long double delta = o.Mean() - Mean();
  m2 += o.m2 + delta * delta * count * o.count / (count + o.count);
  sum += o.sum;
  count += o.count;
  low = std::min(low, o.low);
  high = std::max(high, o.high);
  first = std::min(first, o.first);
  last = std::max(last, o.last);
}

// Lexicographic over all six fields with day first, so fGroups iterates day by day, then by
// serial, and Store sends groups in that order.
bool TDailyKey::operator<(const TDailyKey& o) const {
  return std::tie(day, serial, port, receiver, kind, name) <
         std::tie(o.day, o.serial, o.port, o.receiver, o.kind, o.name);
}

bool TDailyKey::operator==(const TDailyKey& o) const {
  return day == o.day && serial == o.serial && port == o.port && receiver == o.receiver && kind == o.kind &&
         name == o.name;
}

// A reading counts toward a group only if at least one of its flags is set, so every group in
// fGroups has had lastValid raised at least once.
void TDailyTotals::Add(const TDailyKey& key, qint64 time, bool valid, bool validTemperature, const double* temperature,
                       const double* humidity) {
  if (!valid && !validTemperature) return;
  auto& last = fLast[key.serial];
  // The cached group is reused only when the whole key matches; a new day, name, port or receiver
  // for the serial looks up or creates its group. The pointer into the std::map stays valid while
  // entries are only added, and Clear empties both maps together.
  if (!last.second || !(last.first == key)) last = {key, &fGroups[key]};
  TDailySums& g = *last.second;
  if (valid && temperature) g.temperature.Add(*temperature, time);
  // Humidity is summed only for kind 'T', as kRebuild's h flag requires.
  if (valid && humidity && key.kind == 'T') g.humidity.Add(*humidity, time);
  // The MKT term follows validTemperature alone, so a reading can add to mkt_count without
  // counting as valid.
  if (validTemperature && temperature) {
    g.mktSum += TMktSum::Term(*temperature, fActivation);
    ++g.mktCount;
  }
  if (valid) ++g.validCount;
  g.lastValid = std::max(g.lastValid, time);
}

namespace {

// Suffixes of one channel's columns, in the order Store pushes a channel's values: both must
// change together.
const char* const kChannelColumns[] = {"count", "low", "high", "sum", "m2", "first", "last"};

// A group's channel added to the stored one (Chan's combination of the
// squared deviations).
QString MergeChannelSql(const char* c) {
  // The CASE returns the other side's m2 when either count is 0, so the means are never divided by
  // zero. In PostgreSQL every SET expression sees the row's old values, so m2 reads the stored sum
  // and count although it is listed before them. LEAST and GREATEST skip NULLs, so an empty side's
  // NULL low or first leaves the other side's value.
  return QStringLiteral(
             "%1_m2 = CASE WHEN d.%1_count = 0 THEN EXCLUDED.%1_m2 WHEN EXCLUDED.%1_count = 0 THEN d.%1_m2 "
             "ELSE d.%1_m2 + EXCLUDED.%1_m2 + (EXCLUDED.%1_sum / EXCLUDED.%1_count - d.%1_sum / d.%1_count) ^ 2 "
             "* d.%1_count::float8 * EXCLUDED.%1_count / (d.%1_count + EXCLUDED.%1_count) END, "
             "%1_sum = d.%1_sum + EXCLUDED.%1_sum, %1_count = d.%1_count + EXCLUDED.%1_count, "
             "%1_low = LEAST(d.%1_low, EXCLUDED.%1_low), %1_high = GREATEST(d.%1_high, EXCLUDED.%1_high), "
             "%1_first = LEAST(d.%1_first, EXCLUDED.%1_first), %1_last = GREATEST(d.%1_last, EXCLUDED.%1_last)")
      .arg(QLatin1String(c));
}

// Builds the statement once from the same column order Store fills: 6 key columns, 7 per channel
// for t and h, then 4 more, 24 in all.
QString StoreSql() {
  QStringList columns{"day", "serial", "name", "port", "receiver_id", "kind"};
  QStringList casts{"date", "integer", "text", "smallint", "integer", "text"};
  for (const char* channel : {"t", "h"})
    for (const char* c : kChannelColumns) {
      columns << QStringLiteral("%1_%2").arg(QLatin1String(channel), QLatin1String(c));
      casts << (QLatin1String(c) == QLatin1String("count") ? QStringLiteral("integer") : QStringLiteral("float8"));
    }
  columns << "mkt_count"
          << "mkt_sum"
          << "valid_count"
          << "last_valid";
  casts << "integer"
        << "float8"
        << "integer"
        << "float8";
  QStringList params, selected;
  for (int i = 0; i < columns.size(); ++i) {
    // Parameter $1 is the site id, so column i takes $(i+2). For example, column 0 is
    // "$2::date[]".
    params << QStringLiteral("$%1::%2[]").arg(i + 2).arg(casts[i]);
    const QString& c = columns[i];
    // kind is cast to the one-byte "char" type. Times arrive as epoch seconds in float8 arrays and
    // become timestamptz through to_timestamp.
    selected << (c == QLatin1String("kind") ? c + QStringLiteral("::\"char\"")
                 : c.endsWith(QLatin1String("_first")) || c.endsWith(QLatin1String("_last")) ||
                         c == QLatin1String("last_valid")
                     ? QStringLiteral("to_timestamp(%1)").arg(c)
                     : c);
  }
  // unnest of the parallel arrays yields one row per group. The conflict target is the table's
  // primary key, so a group already stored for that day is merged instead of duplicated.
  return QStringLiteral(
             "INSERT INTO readings_daily AS d (site_id, %1) SELECT $1::integer, %2 FROM unnest(%3) AS u(%1) "
             "ON CONFLICT (site_id, day, serial, name, port, receiver_id, kind) DO UPDATE SET %4, %5, "
             "mkt_count = d.mkt_count + EXCLUDED.mkt_count, mkt_sum = d.mkt_sum + EXCLUDED.mkt_sum, "
             "valid_count = d.valid_count + EXCLUDED.valid_count, "
             "last_valid = GREATEST(d.last_valid, EXCLUDED.last_valid)")
      .arg(columns.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")),
           MergeChannelSql("t"), MergeChannelSql("h"));
}

// 17 significant digits let a double survive the text round trip unchanged. The long double sums
// are narrowed to double first.
QString Number(long double v) { return QString::number(double(v), 'g', 17); }

// The same sums from the stored readings.
const char* const kRebuild = R"SQL(
INSERT INTO readings_daily
SELECT r.site_id, (r.time AT TIME ZONE s.time_zone)::date, r.serial, COALESCE(r.name, ''), r.port, r.receiver_id, r.kind,
       count(*) FILTER (WHERE r.t), min(r.temperature) FILTER (WHERE r.t), max(r.temperature) FILTER (WHERE r.t),
       COALESCE(sum(r.temperature) FILTER (WHERE r.t), 0),
       COALESCE(var_pop(r.temperature) FILTER (WHERE r.t) * count(*) FILTER (WHERE r.t), 0),
       min(r.time) FILTER (WHERE r.t), max(r.time) FILTER (WHERE r.t),
       count(*) FILTER (WHERE r.h), min(r.humidity) FILTER (WHERE r.h), max(r.humidity) FILTER (WHERE r.h),
       COALESCE(sum(r.humidity) FILTER (WHERE r.h), 0),
       COALESCE(var_pop(r.humidity) FILTER (WHERE r.h) * count(*) FILTER (WHERE r.h), 0),
       min(r.time) FILTER (WHERE r.h), max(r.time) FILTER (WHERE r.h),
       count(*) FILTER (WHERE r.valid_temperature AND r.temperature IS NOT NULL),
       COALESCE(sum(exp(-i.daily_activation_over_r / (r.temperature + 273.15)))
                FILTER (WHERE r.valid_temperature AND r.temperature IS NOT NULL), 0),
       count(*) FILTER (WHERE r.valid), max(r.time)
FROM (SELECT *, valid AND temperature IS NOT NULL AS t, valid AND kind = 'T' AND humidity IS NOT NULL AS h
      FROM readings WHERE kind IN ('B', 'R', 'T') AND (valid OR valid_temperature)
        AND ($1::integer IS NULL OR site_id = $1)) r
JOIN sites s ON s.id = r.site_id CROSS JOIN archive_info i
GROUP BY 1, 2, 3, 4, 5, 6, 7
)SQL";

}  // namespace

// Null-terminated. kRebuild inserts without a column list, so its select order must follow this
// column order.
const char* const kDailyTables[] = {
    "CREATE TABLE IF NOT EXISTS readings_daily (site_id integer NOT NULL, day date NOT NULL,"
    " serial integer NOT NULL, name text NOT NULL, port smallint NOT NULL, receiver_id integer NOT NULL,"
    " kind \"char\" NOT NULL,"
    " t_count integer NOT NULL, t_low float8, t_high float8, t_sum float8 NOT NULL, t_m2 float8 NOT NULL,"
    " t_first timestamptz, t_last timestamptz,"
    " h_count integer NOT NULL, h_low float8, h_high float8, h_sum float8 NOT NULL, h_m2 float8 NOT NULL,"
    " h_first timestamptz, h_last timestamptz,"
    " mkt_count integer NOT NULL, mkt_sum float8 NOT NULL, valid_count integer NOT NULL, last_valid timestamptz,"
    " PRIMARY KEY (site_id, day, serial, name, port, receiver_id, kind))",
    nullptr};

// An empty set sends nothing. Otherwise one statement carries all groups, each array holding one
// element per group in map order.
bool TDailyTotals::Store(TArchiveDb& db, int siteId, QString* error) const {
  if (fGroups.empty()) return true;
  // Must equal the number of columns StoreSql builds.
  constexpr int kColumns = 6 + 2 * 7 + 4;
  QStringList arrays[kColumns];
  auto time = [](qint64 t) { return QString::number(t); };
  for (const auto& [k, g] : fGroups) {
    int c = 0;
    arrays[c++] << QDate::fromJulianDay(k.day).toString(Qt::ISODate);
    arrays[c++] << QString::number(k.serial);
    QString name = k.name;
    // Each name is a double-quoted array element with backslash and quote escaped. A name such as
    // a"b is sent as "a\"b", and commas or braces stay inside the one element.
    name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    arrays[c++] << QLatin1Char('"') + name + QLatin1Char('"');
    arrays[c++] << QString::number(k.port);
    arrays[c++] << QString::number(k.receiver);
    arrays[c++] << QString(QLatin1Char(k.kind));
    for (const TDailyChannel* ch : {&g.temperature, &g.humidity}) {
      // An empty channel sends NULL for low, high, first and last, but 0 for count, sum and m2,
      // which the table declares NOT NULL.
      const bool any = ch->count > 0;
      const QString null = QStringLiteral("NULL");
      arrays[c++] << QString::number(ch->count);
      arrays[c++] << (any ? Number(ch->low) : null);
      arrays[c++] << (any ? Number(ch->high) : null);
      arrays[c++] << Number(ch->sum);
      arrays[c++] << Number(ch->m2);
      arrays[c++] << (any ? time(ch->first) : null);
      arrays[c++] << (any ? time(ch->last) : null);
    }
    arrays[c++] << QString::number(g.mktCount);
    arrays[c++] << Number(g.mktSum);
    arrays[c++] << QString::number(g.validCount);
    // Every group received at least one Add past its early return, so lastValid is never its
    // initial minimum here.
    arrays[c++] << time(g.lastValid);
  }
  QStringList params{QString::number(siteId)};
  for (const QStringList& a : arrays) params << QLatin1Char('{') + a.join(QLatin1Char(',')) + QLatin1Char('}');
  // Built once per process and reused by every Store.
  static const QByteArray sql = StoreSql().toUtf8();
  return db.Exec(sql.constData(), params, nullptr, error);
}

bool DailyActivation(TArchiveDb& db, double& activation, QString* error) {
  TArchiveResult r;
  const bool read = db.Exec("SELECT daily_activation_over_r, version FROM archive_info", {}, &r, error);
  // Only an archive_info row with version 3 or more is taken. Its value is read as text and
  // converted to double.
  if (read && r.Rows() > 0 && r.Int(0, 1) >= 3) {
    activation = r.Bytes(0, 0).toDouble();
    return true;
  }
  // A failure other than a missing table returns Exec's own error. A missing table, no row or a
  // lower version gets the upgrade message.
  if (!read && db.LastSqlState() != "42P01") return false;  // not "no such table"
  if (error) *error = QStringLiteral("the archive is of an older form: sondel-archive init brings it up to date");
  return false;
}

bool RebuildDailySums(TArchiveDb& db, int siteId, QString* error) {
  // For siteId 0 or below, a null QString goes as SQL NULL, and both statements then cover every
  // site. The delete runs first so the rebuild's INSERT finds no conflicting rows; && skips the
  // rebuild if the delete fails.
  const QString site = siteId > 0 ? QString::number(siteId) : QString();
  return db.Exec("DELETE FROM readings_daily WHERE $1::integer IS NULL OR site_id = $1", {site}, nullptr, error) &&
         db.Exec(kRebuild, {site}, nullptr, error);
}

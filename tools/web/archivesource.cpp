/*
 * Answers the archive's web API: an overview of all sites for one day, and one transmitter's
 * per-minute readings as chart JSON or CSV. Answer checks the path and query and that the view
 * reading_series exists. The overview runs at once on the connection kept in fDb, which Connected
 * reopens whenever it is missing or not OK. Chart and CSV requests come back as a callable that
 * opens its own TArchiveDb from the stored URL and calls the static Series. Overview groups rows
 * by site and serial, turns reading counts into percentages of the minutes elapsed, and flags last
 * readings outside the limits in the settings store.
 */
#include "tools/web/archivesource.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/archive/archivedb.h"
#include "common/sondelsettings.h"
#include "tools/web/webjson.h"

namespace {
// Converts a day-number time to epoch milliseconds and formats it with MsJson, for use as a
// parameter that the SQL casts to timestamptz.
QString Timestamp(TDateTime t) { return MsJson(QDateTimeFromDayNumber(t).toMSecsSinceEpoch()); }

// Out of the limits the store keeps for the serial (a range only).
bool OutOfLimits(quint32 serial, const QString& quantity, double v) {
  // Limits are looked up with the serial as an int. When high is not above low, e.g. two equal
  // limits, the pair counts as unset and nothing is flagged; quantities other than these two are
  // never flagged.
  const int s = int(serial);
  if (quantity == QLatin1String("temperature")) {
    const double low = gSondelSettings->LowLimitTemp(s), high = gSondelSettings->HighLimitTemp(s);
    return high > low && (v > high || v < low);
  }
  if (quantity == QLatin1String("humidity")) {
    const double low = gSondelSettings->LowLimitRH(s), high = gSondelSettings->HighLimitRH(s);
    return high > low && (v > high || v < low);
  }
  return false;
}
}  // namespace

TArchiveSource::TArchiveSource(const QString& url) : fUrl(url) {}
TArchiveSource::~TArchiveSource() = default;

// Keeps the open connection while libpq reports it OK; otherwise it replaces it, and on a failed
// connect it leaves fDb empty so the next call tries again.
bool TArchiveSource::Connected(QString* error) {
  if (fDb && PQstatus(fDb->Handle()) == CONNECTION_OK) return true;
  fDb = std::make_unique<TArchiveDb>();
  if (fDb->Connect(fUrl, error)) return true;
  fDb.reset();
  return false;
}

namespace {
// to_regclass yields NULL rather than an error for a missing relation, so the row reads "t" only
// when the view exists.
const char kViewCheck[] = "SELECT to_regclass('reading_series') IS NOT NULL";

TWebReply NoView() {
  return ErrorReply(503, QStringLiteral("The archive database has no view reading_series: bring it up to date with "
                                        "\"sondel-archive init\"."));
}
}  // namespace

TWebAnswer TArchiveSource::Answer(const QUrlQuery& query, const QStringList& parts) {
  QString error;
  const QString what = parts.value(0);
  // Exactly one path part is accepted: "overview" works, but "overview/x" does not.
  if (parts.size() != 1) return ErrorReply(404, QStringLiteral("no such API"));
  if (what == QLatin1String("overview")) {
    if (!Connected(&error)) return ErrorReply(503, QStringLiteral("The archive cannot be reached: ") + error);
    TArchiveResult view;
    if (!fDb->Exec(kViewCheck, {}, &view, &error) || view.Text(0, 0) != "t") return NoView();
    // Defaults to today; date=2026-03-05 picks that day instead, and any other format is a 400.
    TDateTime day = Date();
    const QString date = query.queryItemValue(QStringLiteral("date"));
    if (!date.isEmpty()) {
      const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
      if (!d.isValid()) return ErrorReply(400, QStringLiteral("date is not yyyy-MM-dd"));
      day = EncodeDate(d.year(), d.month(), d.day());
    }
    QJsonObject o;
    if (!Overview(day, Now(), o, &error)) return ErrorReply(500, error);
    return JsonReply(Compact(o));
  }
  if (what != QLatin1String("chart") && what != QLatin1String("csv"))
    return ErrorReply(404, QStringLiteral("no such API"));
  // Fully decoded, so percent-escapes in the site name are undone before it is used as a
  // parameter.
  const QString site = query.queryItemValue(QStringLiteral("site"), QUrl::FullyDecoded);
  bool ok = false;
  const quint32 serial = query.queryItemValue(QStringLiteral("serial")).toUInt(&ok);
  if (site.isEmpty() || !ok) return ErrorReply(400, QStringLiteral("site and serial are needed"));
  TWebRange range;
  if (!ParseRange(query, Now(), range, &error)) return ErrorReply(400, error);
  // Copied into locals so the callable captures plain values and never touches this object or fDb
  // when it runs.
  const QString url = fUrl;
  const bool csv = what == QLatin1String("csv");
  return TWebAnswer([url, site, serial, range, csv]() -> TWebReply {
    QString error;
    TArchiveDb db;  // a connection is used by one thread at a time
    if (!db.Connect(url, &error)) return ErrorReply(503, QStringLiteral("The archive cannot be reached: ") + error);
    TArchiveResult view;
    if (!db.Exec(kViewCheck, {}, &view, &error) || view.Text(0, 0) != "t") return NoView();
    TTransmitterSeries series;
    if (!Series(db, site, serial, range, series, &error)) return ErrorReply(500, error);
    if (csv) {
      TWebReply r;
      r.type = "text/csv; charset=utf-8";
      r.body = SeriesCsv(series);
      // The download name carries only the serial number, never the site text, e.g.
      // archive-1234.csv.
      r.headers << qMakePair(QByteArray("Content-Disposition"),
                             QByteArray("attachment; filename=\"archive-") + QByteArray::number(serial) + ".csv\"");
      return r;
    }
    QJsonObject o = SeriesJson(series);
    o[QStringLiteral("site")] = site;
    o[QStringLiteral("from")] = TimeJson(range.from);
    o[QStringLiteral("to")] = TimeJson(range.to);
    return JsonReply(Compact(o));
  });
}

bool TArchiveSource::Overview(TDateTime day, TDateTime now, QJsonObject& out, QString* error) {
  int y = 0, m = 0, d = 0;
  DecodeDate(day, y, m, d);
  const TDateTime monthStart = EncodeDate(y, m, 1);
  const TDateTime dayEnd = day + 1;
  // Per site and transmitter: readings of the day and of the month up to the
  // day's end, and the last reading of each quantity (a null value is a
  // minute without a valid reading: it counts for nothing).
  TArchiveResult r;
  // $1 is the month's start, $2 the day's start and $3 the day's end. The FILTER counts the day's
  // rows within the month's count, and array_agg ordered by time descending yields the newest
  // value.
  const char* sql =
      "SELECT site, serial, max(name), quantity, max(unit),"
      " count(*) FILTER (WHERE time >= $2::timestamptz),"
      " count(*),"
      " (array_agg(value ORDER BY time DESC))[1], max(time)"
      " FROM reading_series WHERE time >= $1::timestamptz AND time < $3::timestamptz AND value IS NOT NULL"
      " GROUP BY site, serial, quantity ORDER BY site, serial, quantity";
  if (!fDb->Exec(sql, {Timestamp(monthStart), Timestamp(day), Timestamp(dayEnd)}, &r, error)) return false;
  // Minutes the day and the month have had so far (all of them for a past day).
  const TDateTime until = std::min(now, dayEnd);
  const double dayMinutes = std::max(1.0, std::round((until - day) * 1440.0));
  const double monthMinutes = std::max(1.0, std::round((until - monthStart) * 1440.0));
  QMap<QString, QMap<quint32, QJsonObject>> sites;
  for (int i = 0; i < r.Rows(); ++i) {
    const QString site = r.Text(i, 0);
    const quint32 serial = quint32(r.Int(i, 1));
    // operator[] creates the site and transmitter entries on first use, and the QMaps keep sites
    // and serials in sorted order.
    QJsonObject& tx = sites[site][serial];
    tx[QStringLiteral("serial")] = qint64(serial);
    tx[QStringLiteral("name")] = r.Text(i, 2);
    const QString quantity = r.Text(i, 3);
    // The newest value arrives as text and is parsed here; the limits are checked against this
    // value.
    const double last = r.Text(i, 7).toDouble();
    QJsonObject q{{QStringLiteral("unit"), r.Text(i, 4)},
                  {QStringLiteral("last"), Rounded(last, 2)},
                  {QStringLiteral("lastTime"), r.Text(i, 8)}};
    tx[quantity] = q;
    // Completeness counts the readings of the first quantity (each minute
    // brings all quantities of a transmitter together).
    if (!tx.contains(QStringLiteral("today"))) {
      // 720 readings against 1440 minutes give 50.0; the min caps any count above the minutes at
      // 100.
      tx[QStringLiteral("today")] = Rounded(std::min(100.0, 100.0 * double(r.Int(i, 5)) / dayMinutes), 1);
      tx[QStringLiteral("month")] = Rounded(std::min(100.0, 100.0 * double(r.Int(i, 6)) / monthMinutes), 1);
    }
    // The flag is only ever set to true, so one quantity outside its limits marks the whole
    // transmitter.
    if (OutOfLimits(serial, quantity, last)) tx[QStringLiteral("outOfRange")] = true;
  }
  QJsonArray list;
  for (auto s = sites.cbegin(); s != sites.cend(); ++s) {
    QJsonArray transmitters;
    int outOfRange = 0;
    double today = 0, month = 0;
    for (const QJsonObject& tx : s.value()) {
      QJsonObject t = tx;
      // Transmitters within limits get an explicit false, so every object carries the field.
      if (!t.contains(QStringLiteral("outOfRange"))) t[QStringLiteral("outOfRange")] = false;
      outOfRange += t.value(QStringLiteral("outOfRange")).toBool() ? 1 : 0;
      today += t.value(QStringLiteral("today")).toDouble();
      month += t.value(QStringLiteral("month")).toDouble();
      transmitters.append(t);
    }
    // Site figures are the plain mean of their transmitters' percentages; the n check keeps an
    // empty list from dividing by zero.
    const int n = int(transmitters.size());
    list.append(QJsonObject{{QStringLiteral("site"), s.key()},
                            {QStringLiteral("transmitters"), transmitters},
                            {QStringLiteral("outOfRange"), outOfRange},
                            {QStringLiteral("today"), n ? Rounded(today / n, 1) : 0.0},
                            {QStringLiteral("month"), n ? Rounded(month / n, 1) : 0.0}});
  }
  out = QJsonObject{{QStringLiteral("date"), QDateTimeFromDayNumber(day).toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("sites"), list}};
  return true;
}

bool TArchiveSource::Series(TArchiveDb& db, const QString& site, quint32 serial, const TWebRange& range,
                            TTransmitterSeries& out, QString* error) {
  out = TTransmitterSeries{};
  out.serial = serial;
  // One slot per minute of the range: a one-day range gives 1440 slots, and times[m] is start plus
  // m minutes in epoch seconds.
  const int minutes = int(std::lround((range.to - range.from) * 1440.0));
  const qint64 start = QDateTimeFromDayNumber(range.from).toSecsSinceEpoch();
  for (int m = 0; m < minutes; ++m) out.times.push_back(start + 60 * m);
  TArchiveResult r;
  const char* sql =
      "SELECT extract(epoch FROM time)::bigint, quantity, value, name, unit FROM reading_series"
      " WHERE site = $1 AND serial = $2::integer AND time >= $3::timestamptz AND time < $4::timestamptz"
      " AND value IS NOT NULL"
      " ORDER BY quantity, time";
  if (!db.Exec(sql, {site, QString::number(serial), Timestamp(range.from), Timestamp(range.to)}, &r, error))
    return false;
  QMap<QString, int> index;
  for (int i = 0; i < r.Rows(); ++i) {
    const QString quantity = r.Text(i, 1);
    auto it = index.find(quantity);
    if (it == index.end()) {
      // A new quantity takes the next index and a series filled with NaN, so minutes without a
      // reading stay NaN rather than 0.
      it = index.insert(quantity, int(out.series.size()));
      QString label = quantity;
      // E.g. quantity "humidity" with unit "%" becomes the label "Humidity (%)".
      if (!label.isEmpty()) label[0] = label[0].toUpper();
      out.series.push_back({quantity, QStringLiteral("%1 (%2)").arg(label, r.Text(i, 4)),
                            std::vector<double>(size_t(minutes), std::numeric_limits<double>::quiet_NaN())});
    }
    if (out.name.isEmpty()) out.name = r.Text(i, 3);
    // A reading at start + 125 s lands in slot 2 by integer division; the bounds test drops any
    // slot outside the range.
    const qint64 slot = (r.Int(i, 0) - start) / 60;
    if (slot >= 0 && slot < minutes) out.series[size_t(*it)].values[size_t(slot)] = r.Text(i, 2).toDouble();
  }
  // Temperature first, then humidity, as the site's charts show them.
  auto rank = [](const TSeriesData& d) {
    return d.key == QLatin1String("temperature") ? 0 : d.key == QLatin1String("humidity") ? 1 : 2;
  };
  // The stable sort keeps any other quantities in the query's alphabetical order, after
  // temperature and humidity.
  std::stable_sort(out.series.begin(), out.series.end(),
                   [&rank](const TSeriesData& a, const TSeriesData& b) { return rank(a) < rank(b); });
  return true;
}

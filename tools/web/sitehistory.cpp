/*
 * Turns a time range from the URL and a receiver's data files into one transmitter's readings, one
 * slot per minute, and then into chart JSON or CSV. ParseRange settles the range and widens it to
 * whole minutes. SiteSeriesFiles lists the files that exist and takes the temperature unit from
 * the settings store. ReadSeriesFiles then reads only those files through a TRfDataCollector, on
 * any thread. It leaves NaN in each minute without a reading. SeriesJson and SeriesCsv both index
 * every series' values by the position in times, so each values vector must be as long as times.
 */
#include "tools/web/sitehistory.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <cmath>
#include <limits>

#include "common/sondelsettings.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatafetcher.h"
#include "desktop/reports/csvexport.h"
#include "desktop/reports/exportreadings.h"
#include "desktop/reports/qualityfigures.h"
#include "platform/ansi.h"
#include "tools/web/webjson.h"

namespace {
// NaN marks a minute with no valid reading: SeriesJson writes it as null, and SeriesCsv as an
// empty field.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// One minute as a fraction of a day, the unit TDateTime is counted in here: a span in days times
// 1440 gives minutes.
constexpr double kMinute = 1.0 / 1440.0;

// Tries the minute form first and then a bare date at 00:00; text with seconds or any other form
// fails.
bool ParseTime(const QString& text, TDateTime& out) {
  QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm"));
  if (!dt.isValid()) dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
  if (!dt.isValid()) return false;
  out = DayNumberFromQDateTime(dt);
  return true;
}

// The key becomes the JSON "key", and SeriesJson compares it with "temperature" to decide on MKT;
// an unlisted quantity gives an empty key.
QString Key(TExportQuantity q) {
  switch (q) {
    case TExportQuantity::eqTemperature:
      return QStringLiteral("temperature");
    case TExportQuantity::eqHumidity:
      return QStringLiteral("humidity");
    case TExportQuantity::eqPressure:
      return QStringLiteral("pressure");
    case TExportQuantity::eqVoltage:
      return QStringLiteral("voltage");
  }
  return {};
}

// The data files of the receiver that exist for the range (daily or hourly
// files as the site writes them).
QStringList DataFiles(const QString& receiver, const TWebRange& range) {
  // The step is one hour or one day in TDateTime units, matching how the site splits its log
  // files.
  const bool hourly = gSondelSettings->LogChangeRate() == 1;
  const double step = hourly ? 1.0 / 24.0 : 1.0;
  QStringList files;
  // Starts at the step boundary at or before from, so the file covering the start is included: an
  // hourly range from 10:30 begins at 10:00. The -1e-9 stops a range ending exactly on a boundary
  // from asking for the next file. The +1e-6 keeps each instant inside its own period. contains
  // drops a name that two steps map to.
  for (double t = std::floor(range.from / step) * step; t < range.to - 1e-9; t += step) {
    const QString path = gSondelSettings->GetLogFilename(2, receiver, t + 1e-6, QString());
    if (QFileInfo::exists(path) && !files.contains(path)) files << path;
  }
  return files;
}
}  // namespace

// Without from or to the range is the 24 hours up to now. With only from it is the day that
// follows from. With only to, from stays at now minus a day, so a to earlier than that fails as
// reversed.
bool ParseRange(const QUrlQuery& query, TDateTime now, TWebRange& out, QString* error) {
  const QString from = query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded);
  const QString to = query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
  TWebRange r{now - 1.0, now};
  // The message is written only when the caller passed somewhere to put it.
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!from.isEmpty() && !ParseTime(from, r.from)) return fail(QStringLiteral("from is not a time"));
  if (!to.isEmpty() && !ParseTime(to, r.to)) return fail(QStringLiteral("to is not a time"));
  if (!from.isEmpty() && to.isEmpty()) r.to = r.from + 1.0;
  if (r.to <= r.from) return fail(QStringLiteral("the range ends before it begins"));
  // The 1e-9 lets a range of exactly kMaxDays pass despite floating-point error.
  if (r.to - r.from > TWebRange::kMaxDays + 1e-9)
    return fail(QStringLiteral("the range is longer than %1 days").arg(TWebRange::kMaxDays));
  // Whole minutes, as the data files keep them.
  r.from = std::floor(r.from * 1440.0 + 1e-6) / 1440.0;
  // from is rounded down and to up, so the range only grows: 10:00:30 to 10:05:10 becomes 10:00 to
  // 10:06, six slots.
  r.to = std::ceil(r.to * 1440.0 - 1e-6) / 1440.0;
  out = r;
  return true;
}

// Runs both halves on the calling thread, which must therefore own the settings store.
bool ReadSiteSeries(const QString& receiver, quint32 serial, const TWebRange& range, TTransmitterSeries& out,
                    QString* error) {
  return ReadSeriesFiles(SiteSeriesFiles(receiver, range), serial, range, out, error);
}

TSiteSeriesFiles SiteSeriesFiles(const QString& receiver, const TWebRange& range) {
  return TSiteSeriesFiles{DataFiles(receiver, range), ExportMetric()};
}

namespace {
// Files that vanish between the listing and the reading are not asked of
// the logging service: they are simply not there.
class TNoFetcher : public TRfDataFetcher {
 public:
  void FetchDataFile(const QString&, QString& localPath) override { localPath.clear(); }
  bool GetFileList(QStringList&) override { return false; }
};
}  // namespace

bool ReadSeriesFiles(const TSiteSeriesFiles& files, quint32 serial, const TWebRange& range, TTransmitterSeries& out,
                     QString* error) {
  // out is reset first so a failed read leaves no readings from an earlier call.
  out = TTransmitterSeries{};
  out.serial = serial;
  // A 24-hour range gives 1440 slots; times and every values vector get exactly this many entries.
  const int minutes = int(std::lround((range.to - range.from) * 1440.0));
  out.times.reserve(size_t(minutes));
  // Slots are minutes of local time; their offset from UTC is looked up once an hour.
  qint64 offset = 0;
  for (int m = 0; m < minutes; ++m) {
    const TDateTime t = range.from + m * kMinute;
    // The offset is fetched every 60 slots from the start of the range. A change of offset between
    // two lookups takes effect from the next lookup. Subtracting the offset turns the local wall
    // time into seconds since the epoch.
    if (m % 60 == 0) offset = QDateTimeFromDayNumber(t).offsetFromUtc();
    out.times.push_back(DateTimeToUnix(t) - offset);
  }
  // One vector per entry of kExportQuantities. A quantity is marked measured when any sample's
  // port carries it, so it gets a series even if every reading of it failed.
  std::vector<double> values[4];
  bool measured[4] = {};
  for (auto& v : values) v.assign(size_t(minutes), kNaN);

  TNoFetcher noFetcher;
  TRfDataCollector collector;
  collector.SetFetcher(&noFetcher);
  // An exception from reading becomes false plus a message, and out keeps only its times.
  try {
    collector.ReadFiles(files.files);
  } catch (const std::exception& e) {
    if (error) *error = QStringLiteral("the data files could not be read: %1").arg(QString::fromUtf8(e.what()));
    return false;
  }
  collector.SetInterval(1);
  collector.SetWindowStart(range.from);
  collector.SetWindowEnd(range.to);
  const bool metric = files.metric;
  if (collector.First()) do {
      // The slot is the collector's time rounded to whole minutes from the start; times outside
      // the range and gaps are skipped.
      const int slot = int(std::lround((collector.SlotTime() - range.from) * 1440.0));
      if (slot < 0 || slot >= minutes || collector.IsGap()) continue;
      // A negative index means the transmitter is absent from this sample list.
      const int i = collector.CurrentList()->IndexOfSerial(int32_t(serial));
      if (i < 0) continue;
      const TSondelSample* s = collector.CurrentList()->GetSample(i);
      // The name comes from the first sample that holds the transmitter.
      if (out.name.isEmpty()) out.name = FromAnsi(s->THData.NameBytes());
      for (int q = 0; q < 4; ++q) {
        const TExportQuantity quantity = kExportQuantities[q];
        if (!MeasuresQuantity(s->THData.Port, quantity)) continue;
        measured[q] = true;
        double v = 0;
        // When ExportReading fails, the slot keeps its NaN.
        if (ExportReading(collector, i, quantity, v, metric)) values[q][size_t(slot)] = v;
      }
    } while (collector.Next());
  // Series come out in kExportQuantities order, and each values vector is moved out rather than
  // copied.
  for (int q = 0; q < 4; ++q)
    if (measured[q])
      out.series.push_back(
          {Key(kExportQuantities[q]), QuantityCaption(kExportQuantities[q], metric), std::move(values[q])});
  return true;
}

// Stats count only the non-NaN values and use the unrounded values, while the array holds values
// rounded to 2 places. min, max and mean appear only when count is above zero. MKT uses the
// default activation setting and is computed only for the temperature series.
QJsonObject SeriesJson(const TTransmitterSeries& s) {
  QJsonArray times;
  for (qint64 t : s.times) times.append(t);
  QJsonArray series;
  for (const TSeriesData& d : s.series) {
    QJsonArray values;
    double min = 0, max = 0, sum = 0;
    int count = 0;
    TMktSum mkt;
    const bool temperature = d.key == QLatin1String("temperature");
    for (double v : d.values) {
      if (std::isnan(v)) {
        values.append(QJsonValue());
        continue;
      }
      values.append(Rounded(v, 2));
      // The first valid value seeds both min and max.
      min = count ? std::min(min, v) : v;
      max = count ? std::max(max, v) : v;
      sum += v;
      ++count;
      if (temperature) mkt.Add(v, TQualitySettings{}.ActivationOverR);
    }
    QJsonObject stats{{QStringLiteral("count"), count}};
    if (count) {
      stats[QStringLiteral("min")] = Rounded(min, 2);
      stats[QStringLiteral("max")] = Rounded(max, 2);
      stats[QStringLiteral("mean")] = Rounded(sum / count, 2);
      if (temperature) stats[QStringLiteral("mkt")] = Rounded(mkt.Value(TQualitySettings{}.ActivationOverR), 2);
    }
    series.append(QJsonObject{{QStringLiteral("key"), d.key},
                              {QStringLiteral("label"), d.label},
                              {QStringLiteral("values"), values},
                              {QStringLiteral("stats"), stats}});
  }
  return QJsonObject{{QStringLiteral("serial"), qint64(s.serial)},
                     {QStringLiteral("name"), s.name},
                     {QStringLiteral("times"), times},
                     {QStringLiteral("series"), series}};
}

namespace {
// Local time texts of instants: the zone is asked at the ends of each hour
// of UTC, and per instant only in an hour whose offset changes. Asking costs
// a look at the zone file every time: per minute of a month, most of the
// CSV's time.
class TLocalTimeText {
 public:
  // Floor division also for negative seconds: t = -1 gives (-1 - 3599) / 3600 = -1, not 0. The
  // offset is fetched at the start and end of each new UTC hour, and per instant only when those
  // two differ. The cache spans calls, so one instance should serve one ordered walk.
  QByteArray operator()(qint64 t) {
    const qint64 hour = (t >= 0 ? t : t - 3599) / 3600;
    if (hour != fHour) {
      fHour = hour;
      fOffset = Offset(hour * 3600);
      fChanges = Offset(hour * 3600 + 3599) != fOffset;
    }
    const int offset = fChanges ? Offset(t) : fOffset;
    // Adds the offset and formats the result as UTC to get the local wall-clock text.
    return QDateTime::fromSecsSinceEpoch(t + offset, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toUtf8();
  }

 private:
  static int Offset(qint64 t) { return QDateTime::fromSecsSinceEpoch(t).offsetFromUtc(); }
  // The lowest value makes the first call always load an hour.
  qint64 fHour = std::numeric_limits<qint64>::min();
  int fOffset = 0;
  bool fChanges = false;
};
}  // namespace

// Rows end in CRLF. Each row has the time and then one field per series, empty for NaN, and values
// are printed with 2 decimals. A row with no value at all is dropped, but a series with no values
// still keeps its header column.
QByteArray SeriesCsv(const TTransmitterSeries& s) {
  QByteArray out = "Time";
  for (const TSeriesData& d : s.series) out += ',' + CsvField(d.label).toUtf8();
  out += "\r\n";
  TLocalTimeText timeText;
  for (size_t m = 0; m < s.times.size(); ++m) {
    bool any = false;
    QByteArray row = timeText(s.times[m]);
    for (const TSeriesData& d : s.series) {
      row += ',';
      if (std::isnan(d.values[m])) continue;
      row += QByteArray::number(d.values[m], 'f', 2);
      any = true;
    }
    if (any) out += row + "\r\n";
  }
  return out;
}

#pragma once
// One transmitter's readings over a range of time from the site's data
// files, read through the data collector: for the chart (JSON with gaps as
// nulls and the range's figures) and the CSV download.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <vector>

#include "platform/daynumber.h"

// A range of local time, from inclusive, to exclusive.
struct TWebRange {
  TDateTime from = 0;
  TDateTime to = 0;
  static constexpr int kMaxDays = 62;
};

// "from" and "to" as "yyyy-MM-dd" or "yyyy-MM-ddTHH:mm" (local time; a day
// alone is its midnight); without them the 24 hours up to now. False with a
// message for a range that is malformed, reversed or longer than kMaxDays.
bool ParseRange(const QUrlQuery& query, TDateTime now, TWebRange& out, QString* error = nullptr);

struct TSeriesData {
  QString key;                 // temperature, humidity, pressure, voltage
  QString label;               // with its unit
  std::vector<double> values;  // NaN: no valid reading in that minute
};

struct TTransmitterSeries {
  quint32 serial = 0;
  QString name;
  std::vector<qint64> times;  // seconds since the epoch, one per minute
  std::vector<TSeriesData> series;
};

// Reads the data files of the receiver for the range and walks them minute
// by minute. False with a message when the files cannot be read; a range
// without data gives series of gaps only.
bool ReadSiteSeries(const QString& receiver, quint32 serial, const TWebRange& range, TTransmitterSeries& out,
                    QString* error = nullptr);

// ReadSiteSeries in its two halves. The first reads the settings store (where
// the files are, the unit of temperatures), so it belongs to the thread that
// owns the store; the second reads only the files it is given (temperatures
// in degrees Celsius when metric), on any thread.
struct TSiteSeriesFiles {
  QStringList files;
  bool metric = true;
};
TSiteSeriesFiles SiteSeriesFiles(const QString& receiver, const TWebRange& range);
bool ReadSeriesFiles(const TSiteSeriesFiles& files, quint32 serial, const TWebRange& range, TTransmitterSeries& out,
                     QString* error = nullptr);

// The chart's JSON: times, one array per quantity (null for a gap) and per
// quantity the range's min, max, mean, count and (temperatures) MKT.
QJsonObject SeriesJson(const TTransmitterSeries& s);
// RFC 4180 CSV: "Time" (yyyy-MM-dd HH:mm, local) and one column per quantity;
// minutes without any valid reading are left out.
QByteArray SeriesCsv(const TTransmitterSeries& s);

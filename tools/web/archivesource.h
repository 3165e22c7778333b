#pragma once
// The archive's side of the pages: every site of the PostgreSQL archive
// (read through its view reading_series) with today's and the month's
// completeness and the transmitters out of their limits, and one
// transmitter's readings over a range. Statements carry their input as
// parameters only.
#include <QStringList>
#include <QUrlQuery>
#include <memory>

#include "tools/web/sitehistory.h"
#include "tools/web/webapp.h"

class TArchiveDb;

class TArchiveSource {
 public:
  explicit TArchiveSource(const QString& url);
  ~TArchiveSource();

  // parts: "overview" or "chart"/"csv" (query: site, serial, from, to). The
  // overview is answered at once (it reads the limits of the settings
  // store); a chart or CSV is work on a connection of its own.
  TWebAnswer Answer(const QUrlQuery& query, const QStringList& parts);

  // The overview for the day (local midnight) as JSON; false with a message.
  bool Overview(TDateTime day, TDateTime now, QJsonObject& out, QString* error = nullptr);
  static bool Series(TArchiveDb& db, const QString& site, quint32 serial, const TWebRange& range,
                     TTransmitterSeries& out, QString* error = nullptr);

 private:
  bool Connected(QString* error);
  QString fUrl;
  std::unique_ptr<TArchiveDb> fDb;
};

/*
 * Formats values for the API's JSON: fixed decimals, local times in ISO 8601 with their UTC
 * offset, and compact objects.
 */
#include "tools/web/webjson.h"

#include <QDateTime>
#include <QJsonDocument>
#include <cmath>

// Rounded(21.299999, 1) scales to 212.99999, rounds to 213 and divides back to 21.3.
double Rounded(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f;
}

namespace {
QString WithOffset(const QDateTime& local) {
  return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}
}  // namespace

QString TimeJson(TDateTime t) { return WithOffset(QDateTimeFromDayNumber(t)); }

QString MsJson(qint64 msSinceEpoch) { return WithOffset(QDateTime::fromMSecsSinceEpoch(msSinceEpoch)); }

QByteArray Compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

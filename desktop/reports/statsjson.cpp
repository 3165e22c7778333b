/*
 * Serialises every section of a statistics collector, with its key, its title and the figures of
 * each day that has any readings, as indented JSON in the shape the header gives.
 */
#include "desktop/reports/statsjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "desktop/reports/rfdatastatscollector.h"

QByteArray StatsToJson(const TRfDataStatsCollector& stats) {
  QJsonArray sections;
  for (int i = 0; i < stats.SectionCount(); ++i) {
    QJsonObject days;
    for (int d = 0; d < TRfDataSection::kDays; ++d) {
      const TRFDataStats* a = stats.StatsFor(i, d);
      if (!a || (a->Count <= 0 && a->OutOfRange <= 0)) continue;
      QJsonObject day{{"count", a->Count}, {"out_of_range", a->OutOfRange}};
      // High, low, average and deviation are written only for days with counted values.
      if (a->Count > 0) {
        day.insert("high", double(a->High));
        day.insert("low", double(a->Low));
        day.insert("ave", double(a->Average()));
        day.insert("stdv", double(a->StdDev()));
      }
      days.insert(QString::number(d), day);
    }
    sections.append(QJsonObject{{"key", stats.SectionKey(i)}, {"title", stats.SectionTitle(i)}, {"days", days}});
  }
  return QJsonDocument(QJsonObject{{"sections", sections}}).toJson(QJsonDocument::Indented);
}

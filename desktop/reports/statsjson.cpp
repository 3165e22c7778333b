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
      if (!a || a->Count <= 0) continue;
      days.insert(QString::number(d), QJsonObject{{"count", a->Count},
                                                  {"high", double(a->High)},
                                                  {"low", double(a->Low)},
                                                  {"ave", double(a->Average())},
                                                  {"stdv", double(a->StdDev())}});
    }
    sections.append(QJsonObject{{"key", stats.SectionKey(i)}, {"title", stats.SectionTitle(i)}, {"days", days}});
  }
  return QJsonDocument(QJsonObject{{"sections", sections}}).toJson(QJsonDocument::Indented);
}

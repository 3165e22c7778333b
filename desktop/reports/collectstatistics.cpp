#include <unordered_map>
#include <vector>

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfprogress.h"
#include "nvlib/nvutils.h"
#include "platform/daynumber.h"
#include "qualityfigures.h"
#include "rfdatastatscollector.h"

void CollectStatistics(TRfDataCollector& dataCollector, TRfDataStatsCollector& stats, TRfProgress* progress,
                       TQualityFigures* quality) {
  if (!dataCollector.First()) return;
  if (progress) {
    progress->SetCaption(QStringLiteral("Generating Statistics"));
    progress->SetMin(0);
    progress->SetMax(dataCollector.Collection()->Count());
    progress->SetPosition(0);
  }
  // Much is done with each minute here: its successors are decoded meanwhile.
  TReadAheadScope readAhead(*dataCollector.Collection());
  int position = 0;
  const QString noReceiver;
  // Receiver of each serial, looked up once; slots list their transmitters
  // in the same order, so the one of the same place in the last slot is
  // nearly always it.
  std::unordered_map<int32_t, const QString*> receivers;
  std::vector<std::pair<int32_t, const QString*>> byPosition;
  do {
    const TSondelSampleList* list = dataCollector.CurrentList();
    int y = 0, m = 0, day = 0;
    DecodeDate(list->ListTime, y, m, day);
    if (size_t(list->Count()) > byPosition.size()) byPosition.resize(size_t(list->Count()), {0, nullptr});
    for (int i = 0; i < list->Count(); ++i) {
      // IsValid(i, csAny) for the statistics, and csTemperature too for the
      // quality figures, sharing their common part.
      const TSondelSample* sample = list->GetSample(i);
      if (!dataCollector.IsLiveSample(sample->THData)) continue;
      const bool valid = TRfDataCollector::InRange(sample->THData, csAny);
      if (quality)
        quality->AddLiveSample(day, sample->THData, valid, TRfDataCollector::InRange(sample->THData, csTemperature), i);
      if (!valid) continue;
      const int32_t serial = sample->THData.serialNumber;
      auto& known = byPosition[size_t(i)];
      if (!known.second || known.first != serial) {
        auto it = receivers.find(serial);
        if (it == receivers.end()) {
          const TTransmitterAttributes* attrs = dataCollector.TransmitterAttributes().Find(serial);
          it = receivers.emplace(serial, attrs ? &attrs->Receiver : &noReceiver).first;
        }
        known = {serial, it->second};
      }
      stats.AddSample(day, *known.second, *sample);
    }
    if (progress) progress->SetPosition(++position);
  } while (dataCollector.Next());
}

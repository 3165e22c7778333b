#include <unordered_map>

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
  // Receiver of each serial, looked up once rather than per sample.
  std::unordered_map<int32_t, const QString*> receivers;
  do {
    const TSondelSampleList* list = dataCollector.CurrentList();
    int y = 0, m = 0, day = 0;
    DecodeDate(list->ListTime, y, m, day);
    for (int i = 0; i < list->Count(); ++i) {
      if (!dataCollector.IsValid(i, csAny)) continue;
      const TSondelSample* sample = list->GetSample(i);
      const int32_t serial = sample->THData.serialNumber;
      auto it = receivers.find(serial);
      if (it == receivers.end()) {
        const TTransmitterAttributes* attrs = dataCollector.TransmitterAttributes().Find(serial);
        it = receivers.emplace(serial, attrs ? &attrs->Receiver : &noReceiver).first;
      }
      stats.AddSample(day, *it->second, *sample);
    }
    if (quality) quality->AddSlot(dataCollector);
    if (progress) progress->SetPosition(++position);
  } while (dataCollector.Next());
}

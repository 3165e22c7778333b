#include <vector>

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfprogress.h"
#include "desktop/data/slotcache.h"
#include "nvlib/nvutils.h"
#include "platform/daynumber.h"
#include "desktop/reports/qualityfigures.h"
#include "desktop/reports/rfdatastatscollector.h"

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
  // The attributes of each sample's transmitter, looked up once per place
  // in the slot: slots list their transmitters in the same order, so the
  // one of the same place in the last slot is nearly always it.
  TSlotCache<const TTransmitterAttributes*> byPosition;
  const auto attributesOf = [&dataCollector](int32_t serial) -> const TTransmitterAttributes* {
    return dataCollector.TransmitterAttributes().Find(serial);
  };
  do {
    const TSondelSampleList* list = dataCollector.CurrentList();
    int y = 0, m = 0, day = 0;
    DecodeDate(list->ListTime, y, m, day);
    for (int i = 0; i < list->Count(); ++i) {
      const TSondelSample* sample = list->GetSample(i);
      const int32_t serial = sample->THData.serialNumber;
      const TTransmitterAttributes* attributes = byPosition.Get(size_t(i), serial, attributesOf);
      // IsValid per channel, sharing their common part: a temperature/humidity
      // reading may be out of range in one channel and not the other.
      if (!dataCollector.IsLiveSample(sample->THData, attributes)) continue;
      const bool temperature = TRfDataCollector::InRange(sample->THData, csTemperature);
      const bool humidity = TRfDataCollector::InRange(sample->THData, csHumidity);
      if (quality)
        quality->AddLiveSample(day, sample->THData, TRfDataCollector::InRange(sample->THData, csAny) && temperature,
                               temperature, i);
      stats.AddSample(day, attributes ? attributes->Receiver : noReceiver, *sample, i, temperature, humidity);
    }
    if (progress) progress->SetPosition(++position);
  } while (dataCollector.Next());
}

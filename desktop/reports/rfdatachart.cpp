#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfprogress.h"
#include "nvlib/nvutils.h"
#include "platform/ansi.h"
#include "platform/datetimeformat.h"
#include "desktop/reports/rfdataexport.h"

namespace {

struct TChannelDef {
  const char* keySuffix;
  const char* titleSuffix;
};
// Channel numbers 1..6 are also the collector's validity selectors.
const TChannelDef kChannels[7] = {{"", ""},      {"_1T", "(T)"},         {"_2R", "%(RH)"},       {"_M", "(M)"},
                                  {"_P", "(p)"}, {"_S1", "(Noise dBm)"}, {"_S2", "(Signal dBm)"}};
const QString kLabelFormat = QStringLiteral("dd-mmm hh:mm");

}  // namespace

QString TRFDataExport::SeriesTitle(const TSondelSample& sample, const QString& titleSuffix) {
  QString title = FromAnsi(sample.THData.NameBytes());
  if (title.isEmpty() && sample.THData.serialNumber > 0)
    title = QStringLiteral("Tx ") + QString::number(sample.THData.serialNumber);
  if (title.isEmpty()) return {};
  return title + QLatin1Char(' ') + titleSuffix;
}

double TRFDataExport::ChannelValue(const TSondelSample& sample, int channel) {
  const TTHData& r = sample.THData;
  switch (channel) {
    case 1:
      return gBiz->HasTemperature(r.Port) ? r.Temperature : 0;
    case 2:
      return gBiz->IsTempHumidity(r.Port) ? r.relativeHumidity : 0;
    case 5:
      return r.Noise;
    case 6:
      return r.SNR;
    default:
      return 0;
  }
}

int TRFDataExport::LoadChart(TChart* chart, TChartSeriesList* seriesList, TRfProgress* progress, bool temperature,
                             bool humidity, bool noiseSignal, bool magnitudePhase) {
  fChart = chart;
  fSeriesList = seriesList ? seriesList : &fOwnList;
  for (const auto& entry : *fSeriesList) chart->FreeSeries(entry.Series);
  fSeriesList->clear();
  fSeriesIndex.clear();
  for (auto& positions : fSeriesByPosition) positions.Clear();
  fLabel.clear();
  if (progress) Collector->SetProgress(progress);

  QList<int> channels;
  if (temperature) channels << 1;
  if (humidity) channels << 2;
  if (magnitudePhase) channels << 3 << 4;
  if (noiseSignal) channels << 5 << 6;

  // The current slot is charted even when First finds nothing to walk; the
  // walk only goes on when it found something.
  const bool walk = Collector->First();
  TReadAheadScope readAhead(*Collector->Collection());
  do {
    const TSondelSampleList& slot = *Collector->CurrentList();
    // What every channel asks of a sample is judged once per slot.
    fLive.resize(size_t(slot.Count()));
    for (int q = 0; q < slot.Count(); ++q) fLive[size_t(q)] = Collector->IsLiveSample(slot.GetSample(q)->THData);
    for (int channel : channels) AddSlotToSeries(slot, channel);
  } while (walk && Collector->Next());
  fLive.clear();

  int shown = 0;
  for (const auto& entry : *fSeriesList) {
    if (!entry.Series->Active) continue;
    chart->AddSeries(entry.Series);
    ++shown;
  }
  chart->LeftAxisMaximumOffset = 20;
  chart->LeftAxisMinimumOffset = 20;
  if (progress) Collector->SetProgress(nullptr);
  return shown;
}

void TRFDataExport::AddSlotToSeries(const TSondelSampleList& slot, int channel) {
  if (!fChart || !fSeriesList || channel < 1 || channel > 6) return;
  // One label per slot, shared by every point of it (the text is not copied).
  const bool labels = fChart->KeepsLabels();
  if (labels && (fLabelTime != slot.ListTime || fLabel.isEmpty())) {
    fLabelTime = slot.ListTime;
    fLabel = FormatDateTime(kLabelFormat, slot.ListTime);
  }
  const QString& label = fLabel;
  const double x = StripSeconds(slot.ListTime);
  if (slot.Count() == 0) {
    for (const auto& entry : *fSeriesList) entry.Series->AddNullXY(x, 0, label);
    return;
  }
  const TChannelDef& def = kChannels[channel];
  for (int q = 0; q < slot.Count(); ++q) {
    const TSondelSample* sample = slot.GetSample(q);
    if (!sample) continue;
    const int serial = sample->THData.serialNumber;
    // Series are found by serial and channel; the text key is made once per series.
    const quint64 number = (quint64(quint32(serial)) << 3) | quint64(channel);
    // Slots list their transmitters in the same order: the series of this
    // position in the last slot is nearly always the one.
    TSlotCache<TChartSeries*>& byPosition = fSeriesByPosition[channel];
    TChartSeries* const* known = byPosition.Find(size_t(q), serial);
    TChartSeries* series = known ? *known : nullptr;
    const auto hit = series ? fSeriesIndex.constEnd() : fSeriesIndex.constFind(number);
    if (hit != fSeriesIndex.constEnd() && *hit < fSeriesList->size() && (*fSeriesList)[*hit].Series->Tag == serial)
      series = (*fSeriesList)[*hit].Series;
    if (!series) {
      const QString key = QString::number(serial) + QLatin1String(def.keySuffix);
      for (int i = 0; i < fSeriesList->size() && !series; ++i)
        if ((*fSeriesList)[i].Key == key && (*fSeriesList)[i].Series->Tag == serial) {
          series = (*fSeriesList)[i].Series;
          fSeriesIndex.insert(number, i);
        }
      if (!series) {
        series = fChart->CreateSeries();
        series->Active = false;
        series->Tag = serial;
        series->Title = SeriesTitle(*sample, QLatin1String(def.titleSuffix));
        // About one point per scan: room for them at once, not by doubling.
        const int interval = qMax(1, Collector->Interval());
        series->Reserve(size_t(Collector->Collection()->Count() / interval + 2));
        if (fSeriesList->size() >= 2) {
          // Line the new series up with the times already charted.
          const TChartSeries* first = fSeriesList->front().Series;
          for (size_t i = 0; i + 1 < first->PointCount(); ++i)
            series->AddNullXY(first->XValue(i), 0, labels ? FormatDateTime(kLabelFormat, first->XValue(i)) : QString());
        }
        fSeriesIndex.insert(number, int(fSeriesList->size()));
        fSeriesList->append({key, series});
      }
    }
    if (!known) byPosition.Remember(size_t(q), serial, series);
    const bool valid = size_t(q) < fLive.size()
                           ? fLive[size_t(q)] && TRfDataCollector::IsValidChannel(sample->THData, channel)
                           : Collector->IsValid(q, channel);
    if (valid) {
      series->AddXY(x, ChannelValue(*sample, channel), label);
      series->Active = true;
    } else {
      series->AddNullXY(x, 0, label);
    }
  }
}

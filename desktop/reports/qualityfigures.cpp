/*
 * Accumulates, per transmitter, MKT sums and valid-scan counts by day while walking a data
 * collector's slots, and adds the results to the statistics JSON. Collect drives the collector and
 * calls AddSlot for each slot. AddSlot filters the samples and passes them to AddLiveSample. That
 * method keeps one cursor per serial number, holding pointers into Transmitters, so consecutive
 * samples of the same transmitter and day avoid map lookups. MKT terms come from a small cache
 * keyed by the temperature's bits. QualityObject turns the sums into MKT values and completeness
 * percentages.
 */
#include "desktop/reports/qualityfigures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <bit>
#include <cmath>
#include <cstring>

#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"
#include "nvlib/nvutils.h"
#include "platform/ansi.h"
#include "platform/daynumber.h"

namespace {
constexpr double kZeroCelsius = 273.15;
}

double TMktSum::Term(double celsius, double activationOverR) {
  return std::exp(-activationOverR / (celsius + kZeroCelsius));
}

// MKT = (ΔH/R) / −ln(mean term) − 273.15. For example, readings all at 25 °C with 10000 K give a
// mean term of exp(−10000/298.15), so −ln returns 10000/298.15 and the value is 25. The long
// double division keeps precision before rounding back.
double TMktSum::Value(double activationOverR) const {
  if (Count <= 0 || Sum <= 0) return 0;
  return double((long double)activationOverR / -std::log(Sum / Count) - kZeroCelsius);
}

double MeanKineticTemperature(const double* celsius, int count, double activationOverR) {
  TMktSum s;
  for (int i = 0; i < count; ++i) s.Add(celsius[i], activationOverR);
  return s.Value(activationOverR);
}

// An interval of 0 or less counts as 1. For example, a 5-minute interval expects 288 scans, so 144
// valid scans give 50. The result can exceed 100 when more scans arrive than expected.
double TQualityFigures::Completeness(int validScans) const {
  const int interval = Settings.IntervalMinutes > 0 ? Settings.IntervalMinutes : 1;
  const double expected = 1440.0 / interval;
  return 100.0 * validScans / expected;
}

void TQualityFigures::Collect(TRfDataCollector& collector) {
  // As the statistics pass: the slot of the last scan belongs to the month.
  if (collector.WindowEnd() == 0 && collector.Collection()->Count() > 0)
    collector.SetWindowEnd(
        MinutesToDateTime(1, collector.Collection()->GetList(collector.Collection()->Count() - 1)->ListTime));
  // When the collector has no first slot, nothing is added.
  if (!collector.First()) return;
  do AddSlot(collector);
  while (collector.Next());
}

void TQualityFigures::AddSlot(const TRfDataCollector& collector) {
  const TSondelSampleList* list = collector.CurrentList();
  int y = 0, m = 0, day = 0;
  // Every sample of a slot is filed under the day of the month of the slot's ListTime.
  DecodeDate(list->ListTime, y, m, day);
  for (int i = 0; i < list->Count(); ++i) {
    // IsValid(i, csAny) and IsValid(i, csTemperature), sharing their common
    // part; a scan is complete when both hold.
    const TTHData& rec = list->GetSample(i)->THData;
    if (!collector.IsLiveSample(rec)) continue;
    const bool temperature = TRfDataCollector::InRange(rec, csTemperature);
    AddLiveSample(day, rec, TRfDataCollector::InRange(rec, csAny) && temperature, temperature, i);
  }
}

double TQualityFigures::TMktTerms::Term(double celsius, double activationOverR) {
  // Terms depend on the activation, so a new value empties the whole cache.
  if (activationOverR != fActivation) {
    fEntries.fill(TEntry{});
    fActivation = activationOverR;
  }
  const uint64_t bits = std::bit_cast<uint64_t>(celsius);
  // The product's top 10 bits pick one of the 1024 entries. A collision simply overwrites the
  // entry, so the returned term always belongs to these exact bits.
  TEntry& e = fEntries[size_t((bits * 0x9E3779B97F4A7C15ull) >> 54)];
  if (e.bits != bits) e = {bits, TMktSum::Term(celsius, activationOverR)};
  return e.term;
}

void TQualityFigures::AddLiveSample(int day, const TTHData& rec, bool valid, bool validTemperature, int position) {
  // Samples valid neither at all nor as temperatures add nothing, and ports that are not
  // temperature sensors are skipped.
  if (!valid && !validTemperature) return;
  if (!gBiz->IsBlueTemperature(rec.Port) && !gBiz->IsRedTemperature(rec.Port) && !gBiz->IsTempHumidity(rec.Port))
    return;
  const auto cursorOf = [this](int32_t serial) { return &fCursors[serial]; };
  TCursor& c = position >= 0 ? *fCursors.byPosition.Get(size_t(position), rec.serialNumber, cursorOf)
                             : *cursorOf(rec.serialNumber);
  // std::map nodes never move when entries are added, so these pointers stay valid for the life of
  // Transmitters.
  if (!c.quality) {
    c.quality = &Transmitters[rec.serialNumber];
    c.monthMkt = &c.quality->Mkt[0];
  }
  // The name of the last reading counts; it is turned into text only when it changes.
  if (!c.named || std::memcmp(c.name, rec.name, sizeof c.name) != 0) {
    c.named = true;
    std::memcpy(c.name, rec.name, sizeof c.name);
    c.quality->Name = FromAnsi(rec.NameBytes());
  }
  // A new day rebinds the day's MKT sum. It also resets dayValid, so Valid gets an entry for a day
  // only once that day has a valid scan.
  if (c.day != day) {
    c.day = day;
    c.dayMkt = &c.quality->Mkt[day];
    c.dayValid = nullptr;
  }
  if (valid) {
    if (!c.dayValid) c.dayValid = &c.quality->Valid[day];
    ++*c.dayValid;
  }
  if (validTemperature) {
    const double term = fMktTerms.Term(rec.Temperature, Settings.ActivationOverR);
    c.dayMkt->AddTerm(term);
    c.monthMkt->AddTerm(term);
  }
}

namespace {

QJsonObject QualityObject(const TQualityFigures& f) {
  QJsonArray list;
  for (const auto& [serial, q] : f.Transmitters) {
    QJsonObject mkt, completeness;
    for (const auto& [day, sum] : q.Mkt)
      if (sum.Count > 0) mkt.insert(QString::number(day), sum.Value(f.Settings.ActivationOverR));
    for (const auto& [day, count] : q.Valid) completeness.insert(QString::number(day), f.Completeness(count));
    list.append(QJsonObject{{"serial", serial}, {"name", q.Name}, {"mkt", mkt}, {"completeness", completeness}});
  }
  return QJsonObject{{"unit", "C"},
                     {"activation_over_r", f.Settings.ActivationOverR},
                     {"interval_minutes", f.Settings.IntervalMinutes},
                     {"transmitters", list}};
}

}  // namespace

// Input that is not a JSON object parses to an empty object, and the result then holds only
// "quality".
QByteArray AddQualityToStatsJson(const QByteArray& statsJson, const TQualityFigures& figures) {
  QJsonObject root = QJsonDocument::fromJson(statsJson).object();
  root.insert(QStringLiteral("quality"), QualityObject(figures));
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

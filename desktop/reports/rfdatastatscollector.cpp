/*
 * Groups sensor samples into report sections, one per sensor channel, and keeps per-day statistics
 * in each. AddSample maps a sample's port to one or two channel letters. For each, SectionFor
 * finds or makes the section keyed by name plus letter, the section is titled from the sample, and
 * it gets either the value or an out-of-range mark. A per-serial cache, which can also be reached
 * by slot position, lets repeated samples of an unchanged sensor skip building keys and titles.
 * Readers address sections by index, which EntryAt maps onto the map's collated order; that order
 * is rebuilt lazily after sections are added.
 */
#include "desktop/reports/rfdatastatscollector.h"

#include <QLocale>
#include <cstring>

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/data/samplelist.h"
#include "platform/ansi.h"

namespace {

// Without a settings object the collector works in degrees Celsius.
bool MetricSetting() { return gSondelSettings ? gSondelSettings->Metric() : true; }

QString TitleSuffix(char letter, bool metric) {
  if (letter == 'Z') return QStringLiteral("  Humidity (% RH)");
  return metric ? QStringLiteral("  Temperature (\u00B0C)") : QStringLiteral("  Temperature (\u00B0F)");
}

}  // namespace

// fCollator must be constructed before fSections, because the comparator keeps a pointer to it;
// the declaration order in the class gives that. Case-insensitivity is set in the body before any
// key is inserted, so the map's ordering never changes under it.
TRfDataStatsCollector::TRfDataStatsCollector()
    : Metric(MetricSetting()),
      fCollator(QLocale(QLocale::English, QLocale::UnitedStates)),
      fSections(TKeyLess{&fCollator}) {
  fCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

TRfDataStatsCollector::~TRfDataStatsCollector() = default;

TRfDataStatsCollector::TEntry& TRfDataStatsCollector::SectionFor(const QString& key) {
  // fByExactKey holds pointers into fSections; std::map nodes do not move when others are
  // inserted, so those pointers stay valid.
  if (auto* hit = fByExactKey.value(key)) return *hit;
  auto it = fSections.find(key);  // equal ignoring case: the same section
  if (it == fSections.end()) {
    TEntry entry;
    entry.section = std::make_unique<TRfDataSection>();
    it = fSections.emplace(key, std::move(entry)).first;
    // A new section can shift the indexes of the sections after it, so EntryAt must rebuild its
    // order.
    fOrderDirty = true;
  }
  // A differently cased spelling of an existing key is recorded too, so the next lookup with that
  // spelling skips the collator.
  fByExactKey.insert(key, &it->second);
  return it->second;
}

void TRfDataStatsCollector::AddSample(int day, const QString& receiverId, const TSondelSample& sample, int position,
                                      bool temperatureInRange, bool humidityInRange) {
  const TTHData& rec = sample.THData;
  auto titledByThis = [&](const TEntry* e) {
    return e->serial == rec.serialNumber && e->port == rec.Port &&
           std::memcmp(e->name, rec.name, sizeof rec.name) == 0 && e->receiver == receiverId;
  };
  // The position cache is tried first. On a miss, the lookup falls back to the serial map and,
  // when it finds the serial there, remembers the result for this position.
  TSerialCache* cached = nullptr;
  if (position >= 0)
    if (TSerialCache** hit = fBySerialAtPosition.Find(size_t(position), rec.serialNumber)) cached = *hit;
  if (!cached) {
    const auto it = fBySerial.find(rec.serialNumber);
    if (it != fBySerial.end()) {
      cached = &it->second;
      if (position >= 0) fBySerialAtPosition.Remember(size_t(position), rec.serialNumber, cached);
    }
  }
  // The cache is used only when the unit setting matches the one it was built under and every
  // cached section was last titled by this exact serial, port, name and receiver. Otherwise the
  // slow path below runs again and retitles.
  if (cached && cached->metric == Metric && titledByThis(cached->entries[0]) &&
      (cached->count < 2 || titledByThis(cached->entries[1]))) {
    for (int i = 0; i < cached->count; ++i) {
      // Cached entries follow the letter order of the slow path, so a second entry only comes from
      // "RZ" and is the "Z" humidity channel.
      const bool humidity = i == 1;
      if (!(humidity ? humidityInRange : temperatureInRange)) {
        cached->entries[i]->section->AddOutOfRange(day);
        continue;
      }
      long double value;
      if (humidity)
        value = rec.relativeHumidity;
      else if (Metric)
        value = rec.Temperature;
      else
        value = (long double)rec.Temperature * 9.0L / 5.0L + 32.0L;
      cached->entries[i]->section->AddValue(day, value);
    }
    return;
  }
  const char* letters;
  // A port of none of the three kinds adds nothing and leaves no cache entry.
  if (gBiz->IsBlueTemperature(rec.Port))
    letters = "B";
  else if (gBiz->IsRedTemperature(rec.Port))
    letters = "R";
  else if (gBiz->IsTempHumidity(rec.Port))
    letters = "RZ";
  else
    return;

  const QString name = FromAnsi(rec.NameBytes());
  // A nameless sensor is keyed by its serial: serial 1234 on a temperature-humidity port gives the
  // sections "1234R" and "1234Z".
  const QString base = name.isEmpty() ? QString::number(rec.serialNumber) : name;
  TSerialCache cache{};
  cache.metric = Metric;
  for (const char* l = letters; *l; ++l) {
    TEntry& entry = SectionFor(base + QLatin1Char(*l));
    cache.entries[cache.count++] = &entry;
    // A section is retitled whenever another serial, port, name or receiver wrote it last, so a
    // key shared by several sensors ends up titled by its latest sample.
    if (!entry.titled || !titledByThis(&entry)) {
      entry.titled = true;
      entry.serial = rec.serialNumber;
      entry.port = rec.Port;
      std::memcpy(entry.name, rec.name, sizeof rec.name);
      entry.receiver = receiverId;
      entry.section->Title = name + QStringLiteral(" (S/N:") + QString::number(rec.serialNumber) +
                             QStringLiteral("), ") + gBiz->SensorName(rec.Port) + QStringLiteral(" on receiver ID: ") +
                             receiverId + TitleSuffix(*l, Metric);
    }
    if (!(*l == 'Z' ? humidityInRange : temperatureInRange)) {
      entry.section->AddOutOfRange(day);
      continue;
    }
    long double value;
    if (*l == 'Z')
      value = rec.relativeHumidity;
    else if (Metric)
      value = rec.Temperature;
    else
      value = (long double)rec.Temperature * 9.0L / 5.0L + 32.0L;
    entry.section->AddValue(day, value);
  }
  // The assignment overwrites the node in place, so pointers to it held by fBySerialAtPosition
  // stay valid and now see the new entries.
  fBySerial[rec.serialNumber] = cache;
}

const TRfDataStatsCollector::TEntry* TRfDataStatsCollector::EntryAt(int index) const {
  // fOrder pairs key and entry pointers in the map's collated order and is rebuilt only when
  // sections have been added since the last build.
  if (fOrderDirty || fOrder.size() != fSections.size()) {
    fOrder.clear();
    fOrder.reserve(fSections.size());
    for (const auto& [key, entry] : fSections) fOrder.emplace_back(&key, &entry);
    fOrderDirty = false;
  }
  if (index < 0 || size_t(index) >= fOrder.size()) return nullptr;
  return fOrder[size_t(index)].second;
}

QString TRfDataStatsCollector::SectionTitle(int index) const {
  const TEntry* e = EntryAt(index);
  return e ? e->section->Title : QString();
}

QString TRfDataStatsCollector::SectionKey(int index) const {
  if (!EntryAt(index)) return {};
  // EntryAt has just brought fOrder up to date and checked the index, so this access is in range.
  return *fOrder[size_t(index)].first;
}

qint32 TRfDataStatsCollector::SectionSerial(int index) const {
  const TEntry* e = EntryAt(index);
  return e ? e->serial : 0;
}

const TRFDataStats* TRfDataStatsCollector::StatsFor(int index, int day) const {
  const TEntry* e = EntryAt(index);
  // The monthly report reads day 0 as its month Total column.
  return e ? e->section->Day(day) : nullptr;
}

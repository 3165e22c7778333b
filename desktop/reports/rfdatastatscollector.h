#pragma once
// The sections of one monthly report: one per sensor channel, kept in
// case-insensitive, locale-aware key order (keys that differ only in case are
// one section), and the statistics pass that fills them from a collector.

#include <QCollator>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "desktop/data/slotcache.h"
#include "desktop/reports/rfdatastats.h"

struct TSondelSample;
class TRfDataCollector;
class TRfProgress;

class TRfDataStatsCollector {
 public:
  TRfDataStatsCollector();
  ~TRfDataStatsCollector();
  TRfDataStatsCollector(const TRfDataStatsCollector&) = delete;
  TRfDataStatsCollector& operator=(const TRfDataStatsCollector&) = delete;

  // Taken from the settings when the collector is made. With it off,
  // temperatures are converted to degrees Fahrenheit as they are added, so
  // the numbers agree with the unit in the section titles.
  bool Metric = true;

  // position, when not -1, is the sample's place in its slot: slots list
  // their transmitters in the same order, which spares a lookup. A channel
  // whose reading is out of range adds no value; it is counted as such.
  void AddSample(int day, const QString& receiverId, const TSondelSample& sample, int position = -1,
                 bool temperatureInRange = true, bool humidityInRange = true);

  int SectionCount() const { return int(fSections.size()); }
  QString SectionTitle(int index) const;                   // empty past the end
  const TRFDataStats* StatsFor(int index, int day) const;  // null when absent
  QString SectionKey(int index) const;                     // empty past the end
  qint32 SectionSerial(int index) const;                   // of its title; 0 past the end

 private:
  struct TKeyLess {
    const QCollator* collator;
    bool operator()(const QString& a, const QString& b) const { return collator->compare(a, b) < 0; }
  };
  struct TEntry {
    std::unique_ptr<TRfDataSection> section;
    // The sample that last titled the section; the title is rebuilt only
    // when these change, which gives the same title as rebuilding it always.
    quint8 name[21] = {};  // the record's name field as stored
    qint32 serial = 0;
    quint8 port = 0;
    QString receiver;
    bool titled = false;
  };
  TEntry& SectionFor(const QString& key);
  const TEntry* EntryAt(int index) const;

  // The sections the last sample of each serial went to: the next sample of
  // that serial with the same name, type and receiver goes to the same ones
  // without building keys or titles again.
  struct TSerialCache {
    TEntry* entries[2];
    int count;
    bool metric;
  };
  std::unordered_map<qint32, TSerialCache> fBySerial;  // its nodes stay put
  TSlotCache<TSerialCache*> fBySerialAtPosition;       // by a slot's sample there

  QCollator fCollator;
  std::map<QString, TEntry, TKeyLess> fSections;
  QHash<QString, TEntry*> fByExactKey;  // fast path for keys seen before
  mutable std::vector<std::pair<const QString*, const TEntry*>> fOrder;
  mutable bool fOrderDirty = false;
};

// Walks the collector's time slots and adds every valid reading to stats, by
// the day of the month of its slot and the receiver it was first seen on,
// and counts the readings out of range (state 7) per section and day;
// quality, when given, takes the same slots (one walk for both).
struct TQualityFigures;
void CollectStatistics(TRfDataCollector& dataCollector, TRfDataStatsCollector& stats, TRfProgress* progress,
                       TQualityFigures* quality = nullptr);

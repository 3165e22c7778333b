#pragma once
// Accepted readings: one sample per transmitter and scan, gathered per scan
// minute in a sample list, all lists of a data set in a collection.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QString>

#include "desktop/data/thdata.h"
#include "platform/daynumber.h"

struct TSondelSample {
  TTHData THData;
  TCSData CSData;
};
static_assert(sizeof(TSondelSample) == 72);

// Samples keyed by serial number as decimal text, in text order ("100"
// before "25"); at most one sample per serial, the first one added wins.
// Samples are stored in arrival order with a small sorted index, so adding
// never moves the 72-byte records.
class TSondelSampleList {
public:
  TDateTime ListTime = 0;

  int Count() const { return int(fOrder.size()); }
  // None when the index is negative or not below the count.
  const TSondelSample* GetSample(int index) const;
  TSondelSample* GetSample(int index);
  QString Key(int index) const;  // decimal serial; empty when out of range
  int IndexOfSerial(int32_t serial) const;  // -1 when absent
  int IndexOf(const QString& key) const;
  // Adds a copy of the record under its serial; false (and nothing changes)
  // when that serial has a sample already.
  bool Add(const TTHData& record);
  void Reserve(int count);
  void Clear();
  void ShrinkToFit();
  size_t MemoryBytes() const;

private:
  // Position in fOrder where the serial is or would go; found tells which.
  int LowerBound(int32_t serial, bool& found) const;
  std::vector<TSondelSample> fSamples;
  std::vector<uint32_t> fOrder;
};

// Serial numbers (decimal text, text order, no duplicates) that have entered
// any list of a collection.
class TSerialList {
public:
  int Count() const { return int(fSerials.size()); }
  QString Strings(int index) const;
  int32_t Serial(int index) const { return fSerials[size_t(index)]; }
  int IndexOf(const QString& key) const;
  int IndexOfSerial(int32_t serial) const;
  bool Add(int32_t serial);  // false when present
  void Clear() { fSerials.clear(); }

private:
  std::vector<int32_t> fSerials;
};

// Sample lists keyed by "yyyymmddhhnn" (text order is time order). Keys are
// held as numbers; the lists are owned.
class TSondelSampleListCollection {
public:
  TSondelSampleListCollection();
  ~TSondelSampleListCollection();
  TSondelSampleListCollection(const TSondelSampleListCollection&) = delete;
  TSondelSampleListCollection& operator=(const TSondelSampleListCollection&) = delete;

  int Count() const { return int(fLists.size()); }
  TSondelSampleList* GetList(int index) const;  // none when out of range
  QString Key(int index) const;
  // Index of the key, or -1. Keys that are not 12 digits are never present.
  int IndexOf(const QString& key) const;
  bool Find(const QString& key, int& index) const;
  // Sorted insertion of a key with its list; the index of the key. A key that
  // exists keeps its list (the new one is dropped) and gives its index; a key
  // that is not 12 digits is refused with -1.
  int Add(const QString& key, std::unique_ptr<TSondelSampleList> list);
  // The list of a minute key (y*1e8 + m*1e6 + d*1e4 + h*100 + n), created
  // empty when absent. Fast path for readers: no index rebuild.
  TSondelSampleList* FindOrAdd(int64_t minuteKey, bool* added = nullptr);
  TSondelSampleList* FindByMinuteKey(int64_t minuteKey) const;
  TSerialList& SerialList() { return fSerialList; }
  const TSerialList& SerialList() const { return fSerialList; }
  void Clear();
  int64_t SampleCount() const;
  size_t MemoryBytes() const;

  static int64_t MinuteKey(TDateTime t);
  static QString KeyText(int64_t minuteKey);
  static bool KeyFromText(const QString& key, int64_t& minuteKey);

private:
  void EnsureIndex() const;
  std::map<int64_t, std::unique_ptr<TSondelSampleList>> fLists;
  mutable std::vector<std::pair<int64_t, TSondelSampleList*>> fIndex;
  mutable bool fIndexDirty = false;
  TSerialList fSerialList;
};

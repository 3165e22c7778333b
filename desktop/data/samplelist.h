#pragma once
// Accepted readings: one sample per transmitter and scan, gathered per scan
// minute in a sample list, all lists of a data set in a collection.

#include <algorithm>
#include <cstdint>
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
class TSondelSampleList {
 public:
  TDateTime ListTime = 0;

  int Count() const { return int(fSamples.size()); }
  // None when the index is negative or not below the count.
  const TSondelSample* GetSample(int index) const;
  TSondelSample* GetSample(int index);
  QString Key(int index) const;             // decimal serial; empty when out of range
  int IndexOfSerial(int32_t serial) const;  // -1 when absent
  int IndexOf(const QString& key) const;
  // Adds a copy of the record under its serial; false (and nothing changes)
  // when that serial has a sample already.
  bool Add(const TTHData& record);
  void Reserve(int count) { fSamples.reserve(size_t(std::max(count, 0))); }
  void Clear() { fSamples.clear(); }  // keeps the room for the next minute

 private:
  // Position where the serial is or would go; found tells which.
  int LowerBound(int32_t serial, bool& found) const;
  std::vector<TSondelSample> fSamples;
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
  void Clear() {
    fSerials.clear();
    fGeneration = NextGeneration();
  }
  // Changes whenever serials may have left the list, and differs from that
  // of every other list of the process: a list made where a freed one stood
  // is never taken for it.
  uint64_t Generation() const { return fGeneration; }

 private:
  static uint64_t NextGeneration();
  std::vector<int32_t> fSerials;
  uint64_t fGeneration = NextGeneration();
};

// Fills the list of a minute from the scans that fell into it: the data
// collector keeps only where each scan lies and reads it again on demand.
class TSampleListSource {
 public:
  virtual ~TSampleListSource() = default;
  virtual void FillList(uint32_t firstScan, uint32_t scanCount, TSondelSampleList& list) = 0;
  // The same with a reader of its own, which may run on another thread
  // while FillList runs, for sources that have one.
  virtual bool CanFillAhead() const { return false; }
  virtual void FillListAhead(uint32_t, uint32_t, TSondelSampleList&) {}
};

class TListReadAhead;
class TSondelSampleListCollection;

// Read-ahead on for the life of a walk that does much with each minute.
class TReadAheadScope {
 public:
  explicit TReadAheadScope(TSondelSampleListCollection& minutes);
  ~TReadAheadScope();
  TReadAheadScope(const TReadAheadScope&) = delete;
  TReadAheadScope& operator=(const TReadAheadScope&) = delete;

 private:
  TSondelSampleListCollection& fMinutes;
};

// Sample lists keyed by "yyyymmddhhnn" (text order is time order); keys are
// held as numbers. A minute either owns its list (lists added here) or
// names scans of a source, whose list is built when it is asked for and
// kept among the few built last.
class TSondelSampleListCollection {
 public:
  TSondelSampleListCollection();
  ~TSondelSampleListCollection();
  TSondelSampleListCollection(const TSondelSampleListCollection&) = delete;
  TSondelSampleListCollection& operator=(const TSondelSampleListCollection&) = delete;

  int Count() const { return int(fMinutes.size()); }
  // None when out of range. The list of a scan minute stays valid until
  // kBuiltLists other scan minutes have been asked for.
  TSondelSampleList* GetList(int index) const;
  // The list time without building the list.
  TDateTime ListTime(int index) const;
  QString Key(int index) const;
  // Index of the key, or -1. Keys that are not 12 digits are never present.
  int IndexOf(const QString& key) const;
  bool Find(const QString& key, int& index) const;
  // Sorted insertion of a key with its list; the index of the key. A key that
  // exists keeps its list (the new one is dropped) and gives its index; a key
  // that is not 12 digits is refused with -1.
  int Add(const QString& key, std::unique_ptr<TSondelSampleList> list);
  // The owned list of a minute key (y*1e8 + m*1e6 + d*1e4 + h*100 + n),
  // created empty when absent.
  TSondelSampleList* FindOrAdd(int64_t minuteKey, bool* added = nullptr);

  // The minutes of a scan source, in key order, replacing those set before.
  struct TScanMinute {
    int64_t key;
    TDateTime listTime;
    uint32_t firstScan;
    uint32_t scanCount;
  };
  void SetScanMinutes(std::vector<TScanMinute> minutes, TSampleListSource* source);

  TSerialList& SerialList() { return fSerialList; }
  const TSerialList& SerialList() const { return fSerialList; }
  void Clear();
  // With read-ahead on, a forward walk over scan minutes has the next lists
  // built on another thread. It pays when the walk does much with each
  // minute (the statistics); a walk that only decodes is faster without.
  void SetReadAhead(bool on) { fReadAheadOn = on; }
  // Waits for the lists being built ahead and drops them. The source's owner calls it
  // before the scans change; the minutes' own changes do it themselves.
  void StopReadAhead() const;
  // The same, and the memory of the lists read ahead given back.
  void ReleaseReadAhead() const;

  static constexpr int kBuiltLists = 4;
  static int64_t MinuteKey(TDateTime t);
  static QString KeyText(int64_t minuteKey);
  static bool KeyFromText(const QString& key, int64_t& minuteKey);

 private:
  struct TMinute {
    int64_t key;
    TDateTime listTime;
    uint32_t firstScan = 0;
    uint32_t scanCount = 0;
    std::unique_ptr<TSondelSampleList> list;  // owned list; none for a scan minute
  };
  int LowerBound(int64_t key) const;
  std::vector<TMinute> fMinutes;
  TSerialList fSerialList;
  TSampleListSource* fSource = nullptr;
  // Lists of scan minutes built last: minute index and list.
  mutable std::unique_ptr<TSondelSampleList> fBuilt[kBuiltLists];
  mutable int fBuiltIndex[kBuiltLists] = {-1, -1, -1, -1};
  mutable int fNextBuilt = 0;
  bool fReadAheadOn = false;
  mutable std::unique_ptr<TListReadAhead> fReadAhead;  // last: stopped first
};

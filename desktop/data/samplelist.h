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

// Storage of samples: fixed chunks that never move, filled in arrival order.
// The lists of a collection share one arena, so adding a sample writes it
// once, sequentially, and never copies it again.
class TSampleArena {
 public:
  // A first small chunk, then chunks of one 2 MiB huge page each: a large
  // data set costs one page fault per 2 MiB instead of one per 4 KiB.
  static constexpr uint32_t kFirstChunk = 4096;
  static constexpr size_t kBigChunkBytes = size_t(2) << 20;
  static constexpr uint32_t kBigChunk = uint32_t(kBigChunkBytes / sizeof(TSondelSample));

  TSampleArena() = default;
  ~TSampleArena();
  TSampleArena(const TSampleArena&) = delete;
  TSampleArena& operator=(const TSampleArena&) = delete;

  uint32_t Add(const TTHData& record);
  TSondelSample& At(uint32_t index) {
    if (index < kFirstChunk) return fChunks[0][index];
    index -= kFirstChunk;
    return fChunks[1 + index / kBigChunk][index % kBigChunk];
  }
  const TSondelSample& At(uint32_t index) const { return const_cast<TSampleArena*>(this)->At(index); }
  uint32_t Count() const { return fCount; }
  size_t MemoryBytes() const;
  void Clear();  // every sample goes; lists using the arena must be cleared first

 private:
  std::vector<TSondelSample*> fChunks;
  uint32_t fCount = 0;
  uint32_t fCapacity = 0;
};

// Samples keyed by serial number as decimal text, in text order ("100"
// before "25"); at most one sample per serial, the first one added wins.
// The list holds the arena positions of its samples in key order.
class TSondelSampleList {
 public:
  TSondelSampleList() = default;
  // A list whose samples live in a shared arena (not owned).
  explicit TSondelSampleList(TSampleArena* arena) : fArena(arena) {}

  TDateTime ListTime = 0;

  int Count() const { return int(fOrder.size()); }
  // None when the index is negative or not below the count.
  const TSondelSample* GetSample(int index) const;
  TSondelSample* GetSample(int index);
  QString Key(int index) const;             // decimal serial; empty when out of range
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
  // The serial is kept beside the arena position: key comparisons never
  // touch the samples themselves.
  struct TEntry {
    int32_t serial;
    uint32_t index;
  };
  int32_t SerialAt(int index) const { return fOrder[size_t(index)].serial; }
  // Position in fOrder where the serial is or would go; found tells which.
  int LowerBound(int32_t serial, bool& found) const;
  TSampleArena* fArena = nullptr;
  std::unique_ptr<TSampleArena> fOwnArena;  // for a list on its own
  std::vector<TEntry> fOrder;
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
    ++fGeneration;
  }
  // Changes whenever serials may have left the list.
  uint64_t Generation() const { return fGeneration; }

 private:
  std::vector<int32_t> fSerials;
  uint64_t fGeneration = 1;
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
  TSampleArena fArena;  // before the lists, which point into it
  std::map<int64_t, std::unique_ptr<TSondelSampleList>> fLists;
  mutable std::vector<std::pair<int64_t, TSondelSampleList*>> fIndex;
  mutable bool fIndexDirty = false;
  TSerialList fSerialList;
  // Readers ask for the minutes of a file in order: the entry after the last
  // one found is tried first.
  std::map<int64_t, std::unique_ptr<TSondelSampleList>>::iterator fLastFound = fLists.end();
};

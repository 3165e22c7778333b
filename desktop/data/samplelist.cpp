#include "desktop/data/samplelist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "desktop/data/serialtext.h"

// ---- TSampleArena -------------------------------------------------------------

namespace {
// A huge-page-aligned chunk straight from the system.
TSondelSample* NewBigChunk() {
  const size_t size = TSampleArena::kBigChunkBytes;
  void* p = mmap(nullptr, size * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + size - 1) & ~uintptr_t(size - 1);
  if (aligned > start) munmap(p, aligned - start);
  if (aligned + size < start + 2 * size)
    munmap(reinterpret_cast<void*>(aligned + size), start + 2 * size - aligned - size);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint; fine when refused
  return reinterpret_cast<TSondelSample*>(aligned);
}
}  // namespace

TSampleArena::~TSampleArena() { Clear(); }

void TSampleArena::Clear() {
  for (size_t i = 0; i < fChunks.size(); ++i) {
    if (i == 0)
      std::free(fChunks[i]);
    else
      munmap(fChunks[i], kBigChunkBytes);
  }
  fChunks.clear();
  fCount = fCapacity = 0;
}

uint32_t TSampleArena::Add(const TTHData& record) {
  if (fCount == fCapacity) {
    if (fChunks.empty()) {
      void* p = std::malloc(sizeof(TSondelSample) * kFirstChunk);
      if (!p) throw std::bad_alloc();
      fChunks.push_back(static_cast<TSondelSample*>(p));
      fCapacity = kFirstChunk;
    } else {
      fChunks.push_back(NewBigChunk());
      fCapacity += kBigChunk;
    }
  }
  TSondelSample& s = At(fCount);
#if defined(__x86_64__)
  // Streaming stores: the sample is written once and read much later, so it
  // should not displace the cache nor wait for its line to be read first.
  long long q[9];
  std::memcpy(q, &record, sizeof record);
  q[7] = q[8] = 0;
  long long* to = reinterpret_cast<long long*>(&s);
  for (int i = 0; i < 9; ++i) _mm_stream_si64(to + i, q[i]);
  static_assert(sizeof(TSondelSample) == 9 * 8 && sizeof(TTHData) == 7 * 8);
#else
  s.THData = record;
  s.CSData = TCSData{0, 0};
#endif
  return fCount++;
}

size_t TSampleArena::MemoryBytes() const {
  return (fChunks.empty() ? 0 : sizeof(TSondelSample) * kFirstChunk + (fChunks.size() - 1) * kBigChunkBytes) +
         fChunks.capacity() * sizeof(void*);
}

// ---- TSondelSampleList ------------------------------------------------------

const TSondelSample* TSondelSampleList::GetSample(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &fArena->At(fOrder[size_t(index)].index);
}

TSondelSample* TSondelSampleList::GetSample(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return &fArena->At(fOrder[size_t(index)].index);
}

QString TSondelSampleList::Key(int index) const {
  const TSondelSample* s = GetSample(index);
  return s ? SerialText(s->THData.serialNumber) : QString();
}

int TSondelSampleList::LowerBound(int32_t serial, bool& found) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareSerialText(SerialAt(mid), serial) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  found = lo < Count() && SerialAt(lo) == serial;
  return lo;
}

int TSondelSampleList::IndexOfSerial(int32_t serial) const {
  bool found = false;
  const int i = LowerBound(serial, found);
  return found ? i : -1;
}

int TSondelSampleList::IndexOf(const QString& key) const {
  int32_t serial = 0;
  return SerialFromText(key, serial) ? IndexOfSerial(serial) : -1;
}

bool TSondelSampleList::Add(const TTHData& record) {
  if (!fArena) {
    fOwnArena = std::make_unique<TSampleArena>();
    fArena = fOwnArena.get();
  }
  bool found = false;
  // Readers mostly add in key order: try the end first.
  int pos;
  if (fOrder.empty() || CompareSerialText(SerialAt(Count() - 1), record.serialNumber) < 0) {
    pos = Count();
  } else {
    pos = LowerBound(record.serialNumber, found);
    if (found) return false;
  }
  fOrder.insert(fOrder.begin() + pos, TEntry{record.serialNumber, fArena->Add(record)});
  return true;
}

void TSondelSampleList::Reserve(int count) {
  if (count > 0) fOrder.reserve(size_t(count));
}

void TSondelSampleList::Clear() { fOrder.clear(); }

void TSondelSampleList::ShrinkToFit() {
  if (fOrder.capacity() > fOrder.size()) fOrder.shrink_to_fit();
}

size_t TSondelSampleList::MemoryBytes() const {
  return sizeof(*this) + fOrder.capacity() * sizeof(TEntry) + (fOwnArena ? fOwnArena->MemoryBytes() : 0);
}

// ---- TSerialList -------------------------------------------------------------

QString TSerialList::Strings(int index) const {
  if (index < 0 || index >= Count()) return QString();
  return SerialText(fSerials[size_t(index)]);
}

int TSerialList::IndexOfSerial(int32_t serial) const {
  auto it = std::lower_bound(fSerials.begin(), fSerials.end(), serial,
                             [](int32_t a, int32_t b) { return CompareSerialText(a, b) < 0; });
  return (it != fSerials.end() && *it == serial) ? int(it - fSerials.begin()) : -1;
}

int TSerialList::IndexOf(const QString& key) const {
  int32_t serial = 0;
  return SerialFromText(key, serial) ? IndexOfSerial(serial) : -1;
}

bool TSerialList::Add(int32_t serial) {
  auto it = std::lower_bound(fSerials.begin(), fSerials.end(), serial,
                             [](int32_t a, int32_t b) { return CompareSerialText(a, b) < 0; });
  if (it != fSerials.end() && *it == serial) return false;
  fSerials.insert(it, serial);
  return true;
}

// ---- TSondelSampleListCollection ---------------------------------------------

TSondelSampleListCollection::TSondelSampleListCollection() = default;
TSondelSampleListCollection::~TSondelSampleListCollection() = default;

int64_t TSondelSampleListCollection::MinuteKey(TDateTime t) {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(t, y, m, d, h, n, s, ms);
  return int64_t(y) * 100000000 + int64_t(m) * 1000000 + int64_t(d) * 10000 + h * 100 + n;
}

QString TSondelSampleListCollection::KeyText(int64_t minuteKey) {
  return QStringLiteral("%1").arg(minuteKey, 12, 10, QLatin1Char('0'));
}

bool TSondelSampleListCollection::KeyFromText(const QString& key, int64_t& minuteKey) {
  if (key.size() != 12) return false;
  int64_t v = 0;
  for (QChar c : key) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    v = v * 10 + (c.unicode() - '0');
  }
  minuteKey = v;
  return true;
}

void TSondelSampleListCollection::EnsureIndex() const {
  if (!fIndexDirty && fIndex.size() == fLists.size()) return;
  fIndex.clear();
  fIndex.reserve(fLists.size());
  for (const auto& [key, list] : fLists) fIndex.emplace_back(key, list.get());
  fIndexDirty = false;
}

TSondelSampleList* TSondelSampleListCollection::GetList(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  EnsureIndex();
  return fIndex[size_t(index)].second;
}

QString TSondelSampleListCollection::Key(int index) const {
  if (index < 0 || index >= Count()) return QString();
  EnsureIndex();
  return KeyText(fIndex[size_t(index)].first);
}

int TSondelSampleListCollection::IndexOf(const QString& key) const {
  int64_t k = 0;
  if (!KeyFromText(key, k)) return -1;
  EnsureIndex();
  auto it = std::lower_bound(fIndex.begin(), fIndex.end(), k, [](const auto& e, int64_t v) { return e.first < v; });
  return (it != fIndex.end() && it->first == k) ? int(it - fIndex.begin()) : -1;
}

bool TSondelSampleListCollection::Find(const QString& key, int& index) const {
  index = IndexOf(key);
  return index >= 0;
}

int TSondelSampleListCollection::Add(const QString& key, std::unique_ptr<TSondelSampleList> list) {
  int64_t k = 0;
  if (!KeyFromText(key, k)) return -1;
  if (!list) list = std::make_unique<TSondelSampleList>(&fArena);
  auto [it, inserted] = fLists.try_emplace(k, std::move(list));
  if (inserted) fIndexDirty = true;
  return IndexOf(key);
}

TSondelSampleList* TSondelSampleListCollection::FindOrAdd(int64_t minuteKey, bool* added) {
  if (fLastFound != fLists.end()) {
    auto next = std::next(fLastFound);
    if (next != fLists.end() && next->first == minuteKey) {
      fLastFound = next;
      if (added) *added = false;
      return next->second.get();
    }
    if (fLastFound->first == minuteKey) {
      if (added) *added = false;
      return fLastFound->second.get();
    }
  }
  auto it = fLists.lower_bound(minuteKey);
  if (it != fLists.end() && it->first == minuteKey) {
    fLastFound = it;
    if (added) *added = false;
    return it->second.get();
  }
  it = fLists.emplace_hint(it, minuteKey, std::make_unique<TSondelSampleList>(&fArena));
  fLastFound = it;
  fIndexDirty = true;
  if (added) *added = true;
  return it->second.get();
}

TSondelSampleList* TSondelSampleListCollection::FindByMinuteKey(int64_t minuteKey) const {
  auto it = fLists.find(minuteKey);
  return it == fLists.end() ? nullptr : it->second.get();
}

void TSondelSampleListCollection::Clear() {
  fLists.clear();
  fLastFound = fLists.end();
  fArena.Clear();
  fIndex.clear();
  fIndexDirty = false;
  fSerialList.Clear();
}

int64_t TSondelSampleListCollection::SampleCount() const {
  int64_t n = 0;
  for (const auto& e : fLists) n += e.second->Count();
  return n;
}

size_t TSondelSampleListCollection::MemoryBytes() const {
  size_t n = sizeof(*this) + fIndex.capacity() * sizeof(fIndex[0]) + fArena.MemoryBytes();
  for (const auto& e : fLists) n += e.second->MemoryBytes() + 48;  // map node
  return n;
}

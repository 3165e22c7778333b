/*
 * Keeps samples and serials sorted by the decimal text of the serial through CompareSerialText, so
 * binary search finds them in key order, while equality is still tested on the number. The
 * collection holds minutes sorted by a numeric yyyymmddhhnn key. Owned lists live in their minute,
 * while a scan minute's list is built on request from the source into one of kBuiltLists reused
 * slots, taken in turn. With read-ahead on, later minutes are built on another thread. Every
 * change to the minutes stops it first and forgets the built slots, since indices shift.
 */
#include "desktop/data/samplelist.h"

#include <atomic>

#include <algorithm>

#include "desktop/data/listreadahead.h"
#include "desktop/data/serialtext.h"

// ---- TSondelSampleList ------------------------------------------------------

const TSondelSample* TSondelSampleList::GetSample(int index) const {
  return (index < 0 || index >= Count()) ? nullptr : &fSamples[size_t(index)];
}

TSondelSample* TSondelSampleList::GetSample(int index) {
  return (index < 0 || index >= Count()) ? nullptr : &fSamples[size_t(index)];
}

QString TSondelSampleList::Key(int index) const {
  const TSondelSample* s = GetSample(index);
  return s ? SerialText(s->THData.serialNumber) : QString();
}

// Binary search in text order: with serials 100, 25 and 7, serial 3 lands at index 2 with found
// false, since "3" sorts after "25" and before "7".
int TSondelSampleList::LowerBound(int32_t serial, bool& found) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareSerialText(fSamples[size_t(mid)].THData.serialNumber, serial) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  found = lo < Count() && fSamples[size_t(lo)].THData.serialNumber == serial;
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

// The fast path appends when the serial sorts after the last one, which also rules out a
// duplicate. Otherwise the binary search either finds the serial, keeping the existing sample, or
// inserts in place and shifts the later samples.
bool TSondelSampleList::Add(const TTHData& record) {
  // Scans mostly come in key order: try the end first.
  if (fSamples.empty() || CompareSerialText(fSamples.back().THData.serialNumber, record.serialNumber) < 0) {
    // Filled in its place: no temporary sample to copy per scan.
    TSondelSample& sample = fSamples.emplace_back();
    sample.THData = record;
    sample.CSData = TCSData{0, 0};
    return true;
  }
  bool found = false;
  const int pos = LowerBound(record.serialNumber, found);
  if (found) return false;
  fSamples.insert(fSamples.begin() + pos, TSondelSample{record, TCSData{0, 0}});
  return true;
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

// Packs the fields as decimal digits: month 3, day 5 at 14:07 adds 3051407 to y times 10^8.
// Seconds and milliseconds are dropped, so every time within one minute shares a key.
int64_t TSondelSampleListCollection::MinuteKey(TDateTime t) {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(t, y, m, d, h, n, s, ms);
  return int64_t(y) * 100000000 + int64_t(m) * 1000000 + int64_t(d) * 10000 + h * 100 + n;
}

QString TSondelSampleListCollection::KeyText(int64_t minuteKey) {
  return QStringLiteral("%1").arg(minuteKey, 12, 10, QLatin1Char('0'));
}

// Accepts exactly 12 ASCII digits and nothing else; such a value stays below 10^12, so v cannot
// overflow.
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

int TSondelSampleListCollection::LowerBound(int64_t key) const {
  return int(
      std::lower_bound(fMinutes.begin(), fMinutes.end(), key, [](const TMinute& m, int64_t k) { return m.key < k; }) -
      fMinutes.begin());
}

// An owned list comes straight from its minute, and with no source every minute gives its owned
// list or none. For a scan minute the built slots are searched. On a miss, the next slot in turn
// is reused, filled from the read-ahead if it holds this index, or else through FillList.
TSondelSampleList* TSondelSampleListCollection::GetList(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  const TMinute& m = fMinutes[size_t(index)];
  if (m.list || !fSource) return m.list.get();
  TSondelSampleList* built = nullptr;
  for (int i = 0; i < kBuiltLists && !built; ++i)
    if (fBuiltIndex[i] == index) built = fBuilt[i].get();
  if (!built) {
    const int slot = fNextBuilt;
    fNextBuilt = (fNextBuilt + 1) % kBuiltLists;
    fBuiltIndex[slot] = -1;  // stays unused if filling fails half-way
    if (!fReadAhead || !fReadAhead->Take(index, fBuilt[slot])) {
      if (!fBuilt[slot]) fBuilt[slot] = std::make_unique<TSondelSampleList>();
      fBuilt[slot]->Clear();
      fBuilt[slot]->ListTime = m.listTime;
      fSource->FillList(m.firstScan, m.scanCount, *fBuilt[slot]);
    }
    fBuiltIndex[slot] = index;
    built = fBuilt[slot].get();
  }
  // Hit or miss, the read-ahead is told which index was asked for, so it can build the ones after
  // it. Its closure reads fMinutes and fSource, which is why every change to them calls
  // StopReadAhead first.
  if (fReadAheadOn && fSource->CanFillAhead()) {
    if (!fReadAhead) fReadAhead = std::make_unique<TListReadAhead>();
    fReadAhead->Asked(index, Count(), [this](int i, TSondelSampleList& list) {
      const TMinute& minute = fMinutes[size_t(i)];
      list.ListTime = minute.listTime;
      // An owned minute gets no scans here; GetList returns its own list before ever asking the
      // read-ahead.
      if (!minute.list) fSource->FillListAhead(minute.firstScan, minute.scanCount, list);
    });
  }
  return built;
}

void TSondelSampleListCollection::StopReadAhead() const {
  if (fReadAhead) fReadAhead->Stop();
}

// Dropping the object also frees its lists; it is made anew by the next GetList with read-ahead
// on.
void TSondelSampleListCollection::ReleaseReadAhead() const { fReadAhead.reset(); }

TReadAheadScope::TReadAheadScope(TSondelSampleListCollection& minutes) : fMinutes(minutes) {
  fMinutes.SetReadAhead(true);
}

TReadAheadScope::~TReadAheadScope() { fMinutes.SetReadAhead(false); }

TDateTime TSondelSampleListCollection::ListTime(int index) const {
  const TMinute& m = fMinutes[size_t(index)];
  return m.list ? m.list->ListTime : m.listTime;
}

QString TSondelSampleListCollection::Key(int index) const {
  return (index < 0 || index >= Count()) ? QString() : KeyText(fMinutes[size_t(index)].key);
}

int TSondelSampleListCollection::IndexOf(const QString& key) const {
  int64_t k = 0;
  if (!KeyFromText(key, k)) return -1;
  const int i = LowerBound(k);
  return (i < Count() && fMinutes[size_t(i)].key == k) ? i : -1;
}

bool TSondelSampleListCollection::Find(const QString& key, int& index) const {
  index = IndexOf(key);
  return index >= 0;
}

// The new list's ListTime becomes the minute's time. The insert shifts later indices, so every
// built slot is forgotten, while its list stays allocated for reuse.
int TSondelSampleListCollection::Add(const QString& key, std::unique_ptr<TSondelSampleList> list) {
  int64_t k = 0;
  if (!KeyFromText(key, k)) return -1;
  const int i = LowerBound(k);
  if (i < Count() && fMinutes[size_t(i)].key == k) return i;
  if (!list) list = std::make_unique<TSondelSampleList>();
  const TDateTime time = list->ListTime;
  StopReadAhead();
  fMinutes.insert(fMinutes.begin() + i, TMinute{k, time, 0, 0, std::move(list)});
  std::fill(std::begin(fBuiltIndex), std::end(fBuiltIndex), -1);  // indices moved
  return i;
}

// The index comes from the search before any insert. A new minute gives its owned empty list,
// while a found scan minute gives its built list.
TSondelSampleList* TSondelSampleListCollection::FindOrAdd(int64_t minuteKey, bool* added) {
  const int i = LowerBound(minuteKey);
  const bool found = i < Count() && fMinutes[size_t(i)].key == minuteKey;
  if (added) *added = !found;
  if (!found) {
    StopReadAhead();
    fMinutes.insert(fMinutes.begin() + i, TMinute{minuteKey, 0, 0, 0, std::make_unique<TSondelSampleList>()});
    std::fill(std::begin(fBuiltIndex), std::end(fBuiltIndex), -1);
  }
  return GetList(i);
}

// Merges the new scan minutes with the owned minutes, both in key order. Owned minutes stay and
// win a key both have, and all earlier scan minutes are dropped. e.g. owned key 5 and new minutes
// 3, 5, 7 give 3, owned 5, 7.
void TSondelSampleListCollection::SetScanMinutes(std::vector<TScanMinute> minutes, TSampleListSource* source) {
  StopReadAhead();
  std::vector<TMinute> merged;
  merged.reserve(minutes.size() + fMinutes.size());
  auto owned = fMinutes.begin();
  for (const TScanMinute& s : minutes) {
    for (; owned != fMinutes.end() && owned->key <= s.key; ++owned)
      if (owned->list) merged.push_back(std::move(*owned));
    if (!merged.empty() && merged.back().key == s.key) continue;  // an owned list keeps its minute
    merged.push_back(TMinute{s.key, s.listTime, s.firstScan, s.scanCount, nullptr});
  }
  for (; owned != fMinutes.end(); ++owned)
    if (owned->list) merged.push_back(std::move(*owned));
  fMinutes = std::move(merged);
  fSource = source;
  std::fill(std::begin(fBuiltIndex), std::end(fBuiltIndex), -1);
}

// Clearing the serial list gives it a new generation, so the buffers forget their remembered
// serials.
void TSondelSampleListCollection::Clear() {
  StopReadAhead();
  fMinutes.clear();
  fSerialList.Clear();
  fSource = nullptr;
  std::fill(std::begin(fBuiltIndex), std::end(fBuiltIndex), -1);
}

// A process-wide counter whose first value is 1, shared by all serial lists, so no two lists or
// clears get the same generation; relaxed order is enough because only uniqueness matters.
uint64_t TSerialList::NextGeneration() {
  static std::atomic<uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

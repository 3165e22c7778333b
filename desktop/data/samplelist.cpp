#include "desktop/data/samplelist.h"

#include <algorithm>

#include "desktop/data/serialtext.h"

// ---- TSondelSampleList ------------------------------------------------------

const TSondelSample* TSondelSampleList::GetSample(int index) const
{
  if (index < 0 || index >= Count()) return nullptr;
  return &fSamples[fOrder[size_t(index)]];
}

TSondelSample* TSondelSampleList::GetSample(int index)
{
  if (index < 0 || index >= Count()) return nullptr;
  return &fSamples[fOrder[size_t(index)]];
}

QString TSondelSampleList::Key(int index) const
{
  const TSondelSample* s = GetSample(index);
  return s ? SerialText(s->THData.serialNumber) : QString();
}

int TSondelSampleList::LowerBound(int32_t serial, bool& found) const
{
  int lo = 0, hi = Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareSerialText(fSamples[fOrder[size_t(mid)]].THData.serialNumber, serial);
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  found = lo < Count() && fSamples[fOrder[size_t(lo)]].THData.serialNumber == serial;
  return lo;
}

int TSondelSampleList::IndexOfSerial(int32_t serial) const
{
  bool found = false;
  const int i = LowerBound(serial, found);
  return found ? i : -1;
}

int TSondelSampleList::IndexOf(const QString& key) const
{
  int32_t serial = 0;
  return SerialFromText(key, serial) ? IndexOfSerial(serial) : -1;
}

bool TSondelSampleList::Add(const TTHData& record)
{
  bool found = false;
  // Readers mostly add in key order: try the end first.
  int pos;
  if (fOrder.empty() ||
      CompareSerialText(fSamples[fOrder.back()].THData.serialNumber, record.serialNumber) < 0) {
    pos = Count();
  } else {
    pos = LowerBound(record.serialNumber, found);
    if (found) return false;
  }
  TSondelSample sample;
  sample.THData = record;
  sample.CSData = TCSData{0, 0};
  fSamples.push_back(sample);
  fOrder.insert(fOrder.begin() + pos, uint32_t(fSamples.size() - 1));
  return true;
}

void TSondelSampleList::Reserve(int count)
{
  if (count > 0) {
    fSamples.reserve(size_t(count));
    fOrder.reserve(size_t(count));
  }
}

void TSondelSampleList::Clear()
{
  fSamples.clear();
  fOrder.clear();
}

void TSondelSampleList::ShrinkToFit()
{
  if (fSamples.capacity() > fSamples.size()) fSamples.shrink_to_fit();
  if (fOrder.capacity() > fOrder.size()) fOrder.shrink_to_fit();
}

size_t TSondelSampleList::MemoryBytes() const
{
  return sizeof(*this) + fSamples.capacity() * sizeof(TSondelSample) +
         fOrder.capacity() * sizeof(uint32_t);
}

// ---- TSerialList -------------------------------------------------------------

QString TSerialList::Strings(int index) const
{
  if (index < 0 || index >= Count()) return QString();
  return SerialText(fSerials[size_t(index)]);
}

int TSerialList::IndexOfSerial(int32_t serial) const
{
  auto it = std::lower_bound(fSerials.begin(), fSerials.end(), serial,
                             [](int32_t a, int32_t b) { return CompareSerialText(a, b) < 0; });
  return (it != fSerials.end() && *it == serial) ? int(it - fSerials.begin()) : -1;
}

int TSerialList::IndexOf(const QString& key) const
{
  int32_t serial = 0;
  return SerialFromText(key, serial) ? IndexOfSerial(serial) : -1;
}

bool TSerialList::Add(int32_t serial)
{
  auto it = std::lower_bound(fSerials.begin(), fSerials.end(), serial,
                             [](int32_t a, int32_t b) { return CompareSerialText(a, b) < 0; });
  if (it != fSerials.end() && *it == serial) return false;
  fSerials.insert(it, serial);
  return true;
}

// ---- TSondelSampleListCollection ---------------------------------------------

TSondelSampleListCollection::TSondelSampleListCollection() = default;
TSondelSampleListCollection::~TSondelSampleListCollection() = default;

int64_t TSondelSampleListCollection::MinuteKey(TDateTime t)
{
  int y, m, d, h, n, s, ms;
  DecodeDateTime(t, y, m, d, h, n, s, ms);
  return int64_t(y) * 100000000 + int64_t(m) * 1000000 + int64_t(d) * 10000 + h * 100 + n;
}

QString TSondelSampleListCollection::KeyText(int64_t minuteKey)
{
  return QStringLiteral("%1").arg(minuteKey, 12, 10, QLatin1Char('0'));
}

bool TSondelSampleListCollection::KeyFromText(const QString& key, int64_t& minuteKey)
{
  if (key.size() != 12) return false;
  int64_t v = 0;
  for (QChar c : key) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    v = v * 10 + (c.unicode() - '0');
  }
  minuteKey = v;
  return true;
}

void TSondelSampleListCollection::EnsureIndex() const
{
  if (!fIndexDirty && fIndex.size() == fLists.size()) return;
  fIndex.clear();
  fIndex.reserve(fLists.size());
  for (const auto& [key, list] : fLists) fIndex.emplace_back(key, list.get());
  fIndexDirty = false;
}

TSondelSampleList* TSondelSampleListCollection::GetList(int index) const
{
  if (index < 0 || index >= Count()) return nullptr;
  EnsureIndex();
  return fIndex[size_t(index)].second;
}

QString TSondelSampleListCollection::Key(int index) const
{
  if (index < 0 || index >= Count()) return QString();
  EnsureIndex();
  return KeyText(fIndex[size_t(index)].first);
}

int TSondelSampleListCollection::IndexOf(const QString& key) const
{
  int64_t k = 0;
  if (!KeyFromText(key, k)) return -1;
  EnsureIndex();
  auto it = std::lower_bound(fIndex.begin(), fIndex.end(), k,
                             [](const auto& e, int64_t v) { return e.first < v; });
  return (it != fIndex.end() && it->first == k) ? int(it - fIndex.begin()) : -1;
}

bool TSondelSampleListCollection::Find(const QString& key, int& index) const
{
  index = IndexOf(key);
  return index >= 0;
}

int TSondelSampleListCollection::Add(const QString& key, std::unique_ptr<TSondelSampleList> list)
{
  int64_t k = 0;
  if (!KeyFromText(key, k)) return -1;
  if (!list) list = std::make_unique<TSondelSampleList>();
  auto [it, inserted] = fLists.try_emplace(k, std::move(list));
  if (inserted) fIndexDirty = true;
  return IndexOf(key);
}

TSondelSampleList* TSondelSampleListCollection::FindOrAdd(int64_t minuteKey, bool* added)
{
  auto it = fLists.lower_bound(minuteKey);
  if (it != fLists.end() && it->first == minuteKey) {
    if (added) *added = false;
    return it->second.get();
  }
  it = fLists.emplace_hint(it, minuteKey, std::make_unique<TSondelSampleList>());
  fIndexDirty = true;
  if (added) *added = true;
  return it->second.get();
}

TSondelSampleList* TSondelSampleListCollection::FindByMinuteKey(int64_t minuteKey) const
{
  auto it = fLists.find(minuteKey);
  return it == fLists.end() ? nullptr : it->second.get();
}

void TSondelSampleListCollection::Clear()
{
  fLists.clear();
  fIndex.clear();
  fIndexDirty = false;
  fSerialList.Clear();
}

int64_t TSondelSampleListCollection::SampleCount() const
{
  int64_t n = 0;
  for (const auto& e : fLists) n += e.second->Count();
  return n;
}

size_t TSondelSampleListCollection::MemoryBytes() const
{
  size_t n = sizeof(*this) + fIndex.capacity() * sizeof(fIndex[0]);
  for (const auto& e : fLists) n += e.second->MemoryBytes() + 48;  // map node
  return n;
}

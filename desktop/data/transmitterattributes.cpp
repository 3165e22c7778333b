/*
 * Keeps per-transmitter attributes in a list ordered by the decimal text of the serial, with a map
 * from serial and a small slot cache of recent finds in front of it. FindOrAdd inserts at the
 * text-order position, so the binary searches of LowerBound and IndexOf stay valid. Byte
 * attributes are settled by votes, and the most frequent value is recounted when asked.
 */
#include "desktop/data/transmitterattributes.h"

#include <iterator>

#include "desktop/data/serialtext.h"

void TFuzzyValueByte::AddVote(uint8_t value) {
  ++fVotes;
  ++fCounters[value & fMask];
  fDirty = true;
}

void TFuzzyValueByte::AddVotes(uint8_t value, uint32_t count) {
  fVotes += count;
  fCounters[value & fMask] += count;
  fDirty = true;
}

// Ties go to the smaller value, since only a strictly larger count replaces best: 3 votes for 7
// and 3 for 9 give 7. With no votes it gives 0.
uint8_t TFuzzyValueByte::Recount() const {
  int best = 0;
  for (int v = 1; v < 256; ++v)
    if (fCounters[v] > fCounters[best]) best = v;
  fMostFrequent = best;
  fDirty = false;
  return uint8_t(best);
}

size_t TTransmitterAttributeList::LowerBound(int32_t serial) const {
  size_t lo = 0, hi = fItems.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (CompareSerialText(fItems[mid].first, serial) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

QString TTransmitterAttributeList::Strings(int index) const {
  return (index < 0 || index >= Count()) ? QString() : SerialText(fItems[size_t(index)].first);
}

TTransmitterAttributes* TTransmitterAttributeList::Attributes(int index) const {
  return (index < 0 || index >= Count()) ? nullptr : fItems[size_t(index)].second.get();
}

int TTransmitterAttributeList::IndexOf(const QString& serial) const {
  int32_t sn = 0;
  if (!SerialFromText(serial, sn)) return -1;
  const size_t i = LowerBound(sn);
  return (i < fItems.size() && fItems[i].first == sn) ? int(i) : -1;
}

TTransmitterAttributes* TTransmitterAttributeList::Find(int32_t serial) const {
  // A negative serial wraps to a large unsigned value before the modulo, so it still gets a slot;
  // two serials that share a slot evict each other.
  const size_t slot = uint32_t(serial) % kRecent;
  if (TTransmitterAttributes** recent = fRecent.Find(slot, serial)) return *recent;
  const auto it = fBySerial.find(serial);
  if (it == fBySerial.end()) return nullptr;
  fRecent.Remember(slot, serial, it->second);  // only found entries: they never go but with Clear
  return it->second;
}

TTransmitterAttributes* TTransmitterAttributeList::FindOrAdd(int32_t serial, const QString& receiver) {
  if (TTransmitterAttributes* known = Find(serial)) return known;
  const size_t i = LowerBound(serial);
  auto item = std::make_unique<TTransmitterAttributes>(SerialText(serial), receiver);
  TTransmitterAttributes* p = item.get();
  fItems.insert(fItems.begin() + ptrdiff_t(i), {serial, std::move(item)});
  fBySerial.emplace(serial, p);
  return p;
}

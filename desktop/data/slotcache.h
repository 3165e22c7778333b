#pragma once
// What a slot held last time and what it was found to mean. A walk over
// scans or minutes meets the same transmitter in the same place (channel,
// position in the minute) again and again: remembering per place the key
// seen there last and what it was looked up to spares the lookup.

#include <cstddef>
#include <cstdint>
#include <vector>

// Value is what the lookup gave; the default holds nothing, for a cache that
// only needs to know whether the key is the one seen there last.
struct TSlotSeen {};

template <typename Value = TSlotSeen, typename Key = int32_t>
class TSlotCache {
 public:
  TSlotCache() = default;
  // Room for slots 0 to slots - 1 at once.
  explicit TSlotCache(size_t slots) : fSlots(slots) {}

  // What the slot was given with this key; null when it last held another
  // key or nothing (a slot past the ones given is empty).
  Value* Find(size_t slot, Key key) {
    if (slot >= fSlots.size()) return nullptr;
    TSlot& s = fSlots[slot];
    return s.filled && s.key == key ? &s.value : nullptr;
  }
  bool Holds(size_t slot, Key key) { return Find(slot, key) != nullptr; }

  // The slot holds key and value from now on (the cache grows to it).
  Value& Remember(size_t slot, Key key, Value value = Value{}) {
    if (slot >= fSlots.size()) fSlots.resize(slot + 1);
    fSlots[slot] = TSlot{key, value, true};
    return fSlots[slot].value;
  }

  // The slot's value for key: the one remembered, else lookup(key), which is
  // remembered for the next time.
  template <typename Lookup>
  Value& Get(size_t slot, Key key, Lookup&& lookup) {
    if (Value* hit = Find(slot, key)) return *hit;
    return Remember(slot, key, lookup(key));
  }

  // Every slot empty again; the room stays.
  void Forget() {
    for (TSlot& s : fSlots) s.filled = false;
  }
  // Every slot gone, with the room.
  void Clear() { fSlots.clear(); }

 private:
  struct TSlot {
    Key key{};
    Value value{};
    bool filled = false;
  };
  std::vector<TSlot> fSlots;
};

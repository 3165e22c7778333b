#pragma once
// What the collector learns about each transmitter: the receiver it first
// appeared on, a vote on its sensor type, and the debug view's counters.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QString>

#include "desktop/data/slotcache.h"

// Counts votes per masked value. Counters are 32-bit: 16-bit ones would wrap
// after 65535 votes and could flip the winner on long data sets.
class TFuzzyValueByte {
 public:
  explicit TFuzzyValueByte(uint8_t mask) : fMask(mask) {}

  void AddVote(uint8_t value);
  void AddVotes(uint8_t value, uint32_t count);  // count votes at once
  // The masked value with the most votes; the lowest on a tie; 0 without votes.
  uint8_t MostFrequent() const { return fDirty ? Recount() : uint8_t(fMostFrequent); }
  uint32_t Votes() const { return fVotes; }
  uint32_t VotesFor(uint8_t maskedValue) const { return fCounters[maskedValue]; }
  uint8_t Mask() const { return fMask; }

 private:
  uint8_t Recount() const;
  uint32_t fVotes = 0;
  uint32_t fCounters[256] = {};
  uint8_t fMask;
  mutable int fMostFrequent = 0;  // cached answer
  mutable bool fDirty = false;
};

struct TTransmitterAttributes {
  TTransmitterAttributes(const QString& serial, const QString& receiver) : Serial(serial), Receiver(receiver) {}
  void ResetCounters() { ValidCount = InvalidCount = RecoveryCount = LongestInvalidRun = SampleCount = 0; }

  QString Serial;
  QString Receiver;
  TFuzzyValueByte PortClass{240};
  int ValidCount = 0;
  int InvalidCount = 0;
  int RecoveryCount = 0;
  int LongestInvalidRun = 0;
  int SampleCount = 0;
};

// Attributes keyed by serial as decimal text, text order, no duplicates.
class TTransmitterAttributeList {
 public:
  int Count() const { return int(fItems.size()); }
  QString Strings(int index) const;  // the serial text
  TTransmitterAttributes* Attributes(int index) const;
  int IndexOf(const QString& serial) const;
  TTransmitterAttributes* Find(int32_t serial) const;
  // The entry of the serial, created with this receiver name when new.
  TTransmitterAttributes* FindOrAdd(int32_t serial, const QString& receiver);
  void Clear() {
    fItems.clear();
    fBySerial.clear();
    fRecent.Forget();
  }

 private:
  size_t LowerBound(int32_t serial) const;
  std::vector<std::pair<int32_t, std::unique_ptr<TTransmitterAttributes>>> fItems;
  // The walk asks for every sample's serial: a hash lookup instead of a
  // search in text order. Entries never move (each is its own allocation).
  std::unordered_map<int32_t, TTransmitterAttributes*> fBySerial;
  // In front of it, the entries found last by a few bits of the serial: a
  // minute's samples are the same serials as the minute before.
  static constexpr size_t kRecent = 64;
  mutable TSlotCache<TTransmitterAttributes*> fRecent{kRecent};  // slot: the serial modulo kRecent
};

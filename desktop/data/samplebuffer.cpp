/*
 * Implements the checksums, the range check and the copying into sample lists for the scan
 * buffers. Md5Lanes hashes a single message here, and its digest is either turned into 32
 * upper-case hex digits or compared digit by digit with text, with no string built. AddToList
 * enters each channel's serial into the collection's serial list. It remembers, per channel, the
 * serial last entered in that list's generation, so repeated scans skip the lookup.
 */
#include "desktop/data/samplebuffer.h"

#include <cstring>
#include <memory>

#include "desktop/data/kvxbiz.h"
#include "desktop/data/md5lanes.h"
#include "desktop/data/samplelist.h"

namespace {
// Returns false, with out unwritten, when Md5Lanes fails; out gets no terminator, so exactly 32
// characters are passed on.
bool Md5HexInto(const void* data, size_t size, char out[32]) {
  static const char kHex[] = "0123456789ABCDEF";
  const uint8_t* message = static_cast<const uint8_t*>(data);
  uint8_t digest[1][16];
  if (!Md5Lanes(&message, size, 1, digest)) return false;
  for (int i = 0; i < 16; ++i) {
    const uint8_t b = digest[0][i];
    out[2 * i] = kHex[b >> 4];
    out[2 * i + 1] = kHex[b & 15];
  }
  return true;
}
}  // namespace

// text must hold at least 32 characters. The comparison stops at the first differing digit, and
// lower-case digits never match.
bool Md5HexEquals(const uint8_t digest[16], const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i)
    if (text[2 * i] != kHex[digest[i] >> 4] || text[2 * i + 1] != kHex[digest[i] & 15]) return false;
  return true;
}

QString Md5Hex(const void* data, size_t size) {
  char hex[32];
  return Md5HexInto(data, size, hex) ? QString::fromLatin1(hex, 32) : QString();
}

// Any length but 32 fails before hashing, and the digest is compared in place, with no string
// formatted per scan.
bool TSondelSampleBuffer::ChecksumMatches(const char* text, int64_t length, bool v2) const {
  if (length != 32) return false;
  const uint8_t* data = nullptr;
  size_t size = 0;
  ChecksumBytes(v2, data, size);
  uint8_t digest[1][16];
  return Md5Lanes(&data, size, 1, digest) && Md5HexEquals(digest[0], text);
}

void TSondelSampleBuffer::AddToList(TSondelSampleListCollection& collection, TSondelSampleList& list) {
  TSerialList& serials = collection.SerialList();
  // A new generation means serials may have left the list, so every remembered serial is forgotten
  // and entered again.
  if (fKnownGeneration != serials.Generation()) {
    std::memset(fKnownSerial, 0, sizeof fKnownSerial);
    fKnownGeneration = serials.Generation();
  }
  const int n = ChannelCount();
  for (int i = 1; i <= n; ++i) {
    const TTHData* rec = Channel(i);
    // Channels with a serial of zero or below are neither listed nor entered as serials.
    if (rec->serialNumber <= 0) continue;
    // The same serial as last time on this channel in this generation is already in the serial
    // list.
    if (fKnownSerial[i] != rec->serialNumber) {
      serials.Add(rec->serialNumber);
      fKnownSerial[i] = rec->serialNumber;
    }
    list.Add(*rec);  // an existing sample of the serial is kept
  }
}

template <int N>
QString TSondelSampleBufferT<N>::Checksum() const {
  return Md5Hex(&fData, sizeof fData);
}

template <int N>
QString TSondelSampleBufferT<N>::ChecksumV2() const {
  return Md5Hex(&fDataV2, sizeof fDataV2);
}

template <int N>
bool TSondelSampleBufferT<N>::Validate() {
  for (int i = 0; i < N; ++i) {
    TTHData& rec = fData.channels[i];
    // Channels whose state carries no reading keep their values unchecked.
    if (!gBiz->HasReading(rec.LEDstate)) continue;
    // Only kinds with a temperature range are range-checked: the first value
    // of a pressure, voltage or RTD sensor is its reading, kept as read. A
    // value out of range is kept too (a reviewer sees what was reported);
    // the state tells every reader it is no reading.
    if ((gBiz->HasTemperature(rec.Port) && !gBiz->IsTemperatureValid(rec.Port, rec.Temperature)) ||
        !gBiz->IsHumidityValid(rec.Port, rec.relativeHumidity))
      rec.LEDstate = tmsInvalidData;
  }
  return true;
}

template <int N>
void TSondelSampleBufferT<N>::AddToCollection(TSondelSampleListCollection& collection, int index) {
  TSondelSampleList* list = collection.GetList(index);
  if (list) AddToList(collection, *list);
}

// The out-of-line members are defined only in this file, so only these two sizes can be linked.
template class TSondelSampleBufferT<8>;
template class TSondelSampleBufferT<32>;

int LayoutChannelCount(int channelLayout) {
  switch (channelLayout) {
    case 1:
    case 3:
      return 8;
    case 2:
    case 4:
      return 32;
    default:
      return 0;
  }
}

std::unique_ptr<TSondelSampleBuffer> NewSampleBuffer(int channelLayout) {
  switch (LayoutChannelCount(channelLayout)) {
    case 8:
      return std::make_unique<TSondelSampleBufferSingle>();
    case 32:
      return std::make_unique<TSondelSampleBufferMulti>();
    default:
      return nullptr;
  }
}

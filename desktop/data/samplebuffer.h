#pragma once
// Scan buffers: one scan of a receiver while it is read and checked. Each
// buffer holds three blocks (oldest, V2 and current layout) sized for its
// channel count; the checksums are MD5 digests of the V2 or current block.

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>

#include "desktop/data/thdata.h"
#include "platform/daynumber.h"

class TSondelSampleList;
class TSondelSampleListCollection;

class TSondelSampleBuffer {
 public:
  virtual ~TSondelSampleBuffer() = default;

  virtual TDateTime GetTime() const = 0;
  virtual void SetTime(TDateTime time) = 0;
  virtual TDateTime GetTimeV2() const = 0;
  virtual void SetTimeV2(TDateTime time) = 0;
  // Channels are 1-based; none below 1 or above the channel count.
  virtual TTHData* Channel(int i) = 0;
  virtual TTHData_V2* ChannelV2(int i) = 0;
  virtual int ChannelCount() const = 0;
  virtual void Clear() = 0;
  // 32 upper-case hexadecimal digits of the MD5 of the whole block.
  virtual QString Checksum() const = 0;
  virtual QString ChecksumV2() const = 0;
  // Range check of the current records: a reading with a value out of its
  // sensor's range gets state 7 (tmsInvalidData); the value stays as read.
  virtual bool Validate() = 0;
  // Copies the channels with a serial above 0 into the list at the index.
  virtual void AddToCollection(TSondelSampleListCollection& collection, int index) = 0;

  // Same as AddToCollection, with the list itself (no index lookup).
  void AddToList(TSondelSampleListCollection& collection, TSondelSampleList& list);
  const TTHData* Channel(int i) const { return const_cast<TSondelSampleBuffer*>(this)->Channel(i); }

  // Raw block images, for checksums and tests.
  virtual QByteArray CurrentBlock() const = 0;
  virtual QByteArray BlockV2() const = 0;
  // True when text is exactly the checksum of the V2 (v2) or current block.
  bool ChecksumMatches(const char* text, int64_t length, bool v2) const;
  // The bytes of the block ChecksumMatches hashes, for a reader that hashes
  // the blocks of several scans together.
  void ChecksumBytes(bool v2, const uint8_t*& data, size_t& size) const {
    if (v2)
      V2Bytes(data, size);
    else
      CurrentBytes(data, size);
  }

 protected:
  virtual void CurrentBytes(const uint8_t*& data, size_t& size) const = 0;
  virtual void V2Bytes(const uint8_t*& data, size_t& size) const = 0;

 private:
  // Per channel, the serial last entered into the serial list of that
  // generation: a transmitter stays on its channel, so most scans need no
  // SerialList lookup. An array in the object rather than a TSlotCache:
  // its size sets where the scan blocks of the derived buffers lie, and the
  // batch reader is measurably slower with them moved.
  uint64_t fKnownGeneration = 0;
  int32_t fKnownSerial[33] = {};
};

template <int N>
class TSondelSampleBufferT : public TSondelSampleBuffer {
 public:
  TSondelSampleBufferT() { Clear(); }

  TDateTime GetTime() const override { return fData.time; }
  void SetTime(TDateTime time) override { fData.time = time; }
  TDateTime GetTimeV2() const override { return fDataV2.time; }
  void SetTimeV2(TDateTime time) override {
    fV2Written = true;
    fDataV2.time = time;
  }
  TTHData* Channel(int i) override { return (i < 1 || i > N) ? nullptr : &fData.channels[i - 1]; }
  TTHData_V2* ChannelV2(int i) override {
    fV2Written = true;
    return (i < 1 || i > N) ? nullptr : &fDataV2.channels[i - 1];
  }
  int ChannelCount() const override { return N; }
  void Clear() override {
    // The V2 block only when someone may have written to it: most files
    // hold current scans only, and a read clears the buffer per scan. The
    // oldest block is never handed out, so it stays as made (zero).
    if (fV2Written) std::memset(&fDataV2, 0, sizeof fDataV2);
    fV2Written = false;
    std::memset(&fData, 0, sizeof fData);
  }
  QString Checksum() const override;
  QString ChecksumV2() const override;
  bool Validate() override;
  void AddToCollection(TSondelSampleListCollection& collection, int index) override;
  QByteArray CurrentBlock() const override { return QByteArray(reinterpret_cast<const char*>(&fData), sizeof fData); }
  QByteArray BlockV2() const override { return QByteArray(reinterpret_cast<const char*>(&fDataV2), sizeof fDataV2); }

 protected:
  void CurrentBytes(const uint8_t*& data, size_t& size) const override {
    data = reinterpret_cast<const uint8_t*>(&fData);
    size = sizeof fData;
  }
  void V2Bytes(const uint8_t*& data, size_t& size) const override {
    data = reinterpret_cast<const uint8_t*>(&fDataV2);
    size = sizeof fDataV2;
  }

 private:
  TSampleBlock<TTHDataOld, N> fDataOld{};
  TSampleBlock<TTHData_V2, N> fDataV2;
  TSampleBlock<TTHData, N> fData;
  bool fV2Written = true;  // handed out for writing since the last Clear
};

// 32 channels.
class TSondelSampleBufferMulti final : public TSondelSampleBufferT<32> {};

// 8 channels.
class TSondelSampleBufferSingle final : public TSondelSampleBufferT<8> {};

// The buffer a file's channel layout asks for: 1 or 3 give 8 channels, 2 or
// 4 give 32; any other layout has none (the file cannot be read).
std::unique_ptr<TSondelSampleBuffer> NewSampleBuffer(int channelLayout);
// The channel count of that buffer; 0 for a layout that has none.
int LayoutChannelCount(int channelLayout);

// Upper-case hex MD5 of bytes, 32 characters; empty when OpenSSL refuses MD5
// (Md5Available says why).
QString Md5Hex(const void* data, size_t size);
// True when the 32 characters at text are the upper-case hex of digest.
bool Md5HexEquals(const uint8_t digest[16], const char* text);

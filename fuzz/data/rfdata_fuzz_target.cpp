// Fuzz target: arbitrary bytes as a data file, through the reader (both
// buffer variants) and the collector with a bounded walk.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <QByteArray>

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/data/samplebuffer.h"

namespace {
// Swallows every message, so the reader and the collector can report problems during a run without
// any output.
class TQuietNotifier final : public TRfNotifier {
 public:
  void ShowMessage(const QString&, TMsgIcon, int) override {}
};

// Reads every scan twice, once with ReadScan and once in batches of five with ReadScans, and traps
// on any difference in start, end, error fields, lost scans, checksum tag or current block.
// layoutWithoutHeader is used when the data has no header or its header gives layout 0.
void ReadAll(const QByteArray& bytes, uint8_t layoutWithoutHeader) {
  TRFDataStream stream;
  try {
    stream.OpenData(bytes);
  } catch (const ERfEmptyFile&) {
    // Empty input ends this pass. The second open of the same bytes further down is not wrapped,
    // because by then the first open has succeeded.
    return;
  }
  if (!stream.HasHeader() || stream.ChannelLayout() == 0) stream.SetChannelLayout(layoutWithoutHeader);
  const std::unique_ptr<TSondelSampleBuffer> buffer = NewSampleBuffer(stream.ChannelLayout());
  // When the layout has no sample buffer there is nothing to read into.
  if (!buffer) return;
  TSondelSampleBuffer& buf = *buffer;
  // Batches must deliver the scans one ReadScan after another delivers.
  TRFDataStream batched;
  batched.OpenData(bytes);
  batched.SetChannelLayout(stream.ChannelLayout());
  constexpr int kBatch = 5;
  std::unique_ptr<TSondelSampleBuffer> batchBuffers[kBatch];
  TSondelSampleBuffer* batch[kBatch];
  // Each batch slot gets its own buffer, so the five scans of one batch stay apart until each is
  // compared.
  for (int k = 0; k < kBatch; ++k) batch[k] = (batchBuffers[k] = NewSampleBuffer(stream.ChannelLayout())).get();
  TRFDataStream::TScanRead reads[kBatch];
  int inBatch = 0, nextInBatch = 0;
  int64_t last = -1;
  while (stream.ReadScan(buf)) {
    // A read that does not move the position forward would loop for ever, so it traps at once.
    if (stream.Position() <= last) __builtin_trap();  // must always move forward
    last = stream.Position();
    // The batch is refilled only when every scan read into it has been compared.
    if (nextInBatch == inBatch) {
      inBatch = batched.ReadScans(batch, kBatch, reads);
      nextInBatch = 0;
    }
    // Traps when the batch reader runs dry while the single reader still has a scan.
    if (nextInBatch == inBatch) __builtin_trap();
    const TSondelSampleBuffer& other = *batch[nextInBatch];
    const TRFDataStream::TScanRead& read = reads[nextInBatch++];
    if (read.start != stream.ScanStart() || read.end != stream.Position() || read.errorCode != stream.ErrorCode() ||
        read.errorOffset != stream.ErrorOffset() || read.lostScans != stream.LostScans() ||
        read.checksumTag != stream.ChecksumTag() || other.CurrentBlock() != buf.CurrentBlock())
      __builtin_trap();
    buf.Validate();
  }
  // Once single reads end, the batch reader must have no scan left and stop at the same error code
  // and position.
  if (nextInBatch != inBatch || batched.ReadScans(batch, kBatch, reads) != 0 ||
      batched.ErrorCode() != stream.ErrorCode() || batched.Position() != stream.Position())
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the notifier outlives every call once SetNotifier has been given its address.
  static TQuietNotifier quiet;
  SetNotifier(&quiet);
  // Wraps the fuzzer's bytes without copying them; they stay valid for the length of this call.
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  // Headerless data is tried under layout 1 and under layout 2.
  ReadAll(bytes, 1);
  ReadAll(bytes, 2);

  TRfDataCollector collector;
  collector.ReadFileData(QStringLiteral("2008-Feb-29_F.drc"), bytes);
  // Two files cover the same minutes, so the collector must merge overlapping data.
  collector.ReadFileData(QStringLiteral("2008-Feb-29_G.drc"), bytes);  // the same minutes again
  // The walk is bounded: a file may span centuries of one-minute slots.
  // A walk with the minutes built ahead on another thread must meet the
  // same samples, byte for byte.
  std::vector<TTHData> seen;
  // The first pass records each sample with read-ahead off. The second pass, with read-ahead on,
  // must meet the same records byte for byte, in the same order.
  for (const bool ahead : {false, true}) {
    TReadAheadScope readAhead(*collector.Collection());
    if (!ahead) collector.Collection()->SetReadAhead(false);
    size_t k = 0;
    int steps = 0;
    if (collector.First()) {
      do {
        const TSondelSampleList* list = collector.CurrentList();
        // The index runs one past the last sample and the channel runs from 0 to 7, so IsValid is
        // also probed at the edges.
        for (int i = 0; i <= list->Count(); ++i)
          for (int ch = 0; ch <= 7; ++ch) collector.IsValid(i, ch);
        for (int i = 0; i < list->Count(); ++i) {
          const TTHData& rec = list->GetSample(i)->THData;
          if (!ahead)
            seen.push_back(rec);
          else if (k >= seen.size() || std::memcmp(&seen[k++], &rec, sizeof rec) != 0)
            __builtin_trap();
        }
      } while (++steps < 2000 && collector.Next());
    }
    // The read-ahead pass must not end with fewer samples than the first pass saw.
    if (ahead && k != seen.size()) __builtin_trap();
  }
  // Last is run on the same data once both walks are done.
  collector.Last();
  return 0;
}

#pragma once
// Where the accepted scans of the data files lie, instead of their samples:
// a file is read and checked once, each scan that passes is noted by its
// file, offset, length and minute, and the samples of a minute are read
// again from there when someone asks for that minute's list. A month of
// data costs a few bytes per scan instead of some 80 per sample.

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/samplelist.h"
#include "platform/daynumber.h"

class TSondelSampleBuffer;

// One accepted scan.
struct TScanRef {
  int64_t offset = 0;
  int64_t minuteKey = 0;
  TDateTime time = 0;  // scan time without seconds
  uint64_t checksumTag = 0;
  uint32_t length = 0;
  uint32_t source = 0;
  uint32_t serialSet = 0;  // the distinct serials above 0 it holds
};

// What reading and checking one data file gave. Made on any thread.
struct TFileReading {
  QString path;
  bool opened = false;
  bool empty = false;  // ERfEmptyFile
  QString openError;   // EFOpenError's message when it could not be opened
  QByteArray bytes;    // the whole file, for whoever digests the files read
  bool layoutFromHeader = false;
  uint8_t layout = 0;
  bool needsLayout = false;  // the header sets none and none was given
  int headerScanCount = 0;
  std::vector<TScanRef> scans;                   // source not set yet
  std::vector<std::vector<int32_t>> serialSets;  // numbered from 0 for this file
  // Votes on the type code (upper four bits) per serial other than 0, in
  // order of first appearance.
  struct TVotes {
    int32_t serial;
    std::array<uint32_t, 16> counts;
  };
  std::vector<TVotes> votes;
  // What the read met on the way, for whoever names damaged files: every
  // scan that read intact (also those that cannot be placed in time), and
  // each stretch it had to skip or stop at.
  int intactScans = 0;
  int64_t size = 0;
  int64_t openErrorOffset = 0;  // where a header was looked for
  struct TDamage {
    int64_t offset = 0;
    int64_t rest = 0;       // bytes from the last scan start to the end, when the read stopped
    uint8_t code = 0;       // TRFDataStream::TErrorCode; ecNone with rest > 0: unknown data
    bool stopped = false;   // the read ended here; else it skipped to the next scan
    bool haveLast = false;  // an intact scan came before it
    TDateTime last = 0, next = 0;
    int lostScans = 0;    // scans skipped or refused there (at least the damaged one)
    int64_t skipped = 0;  // bytes skipped to the next intact scan
  };
  std::vector<TDamage> damage;
};

// Reads path (or data, when not null) with its own stream, checking every
// scan; layout is the channel layout for a file whose header sets none (-1:
// not known yet, so needsLayout tells the caller to ask again).
TFileReading ReadDataFile(const QString& path, const QByteArray* data, int layout, bool keepBytes);

class TRfScanStore final : public TSampleListSource {
 public:
  TRfScanStore();
  ~TRfScanStore() override;

  // A file the scans of a reading lie in; data is kept for in-memory files.
  void Add(TFileReading& reading, const QByteArray* data);
  // The minutes of every scan so far (scans sorted by minute, read order
  // kept within a minute) and the largest number of serials in one minute.
  std::vector<TSondelSampleListCollection::TScanMinute> Minutes(int& width);
  void FillList(uint32_t firstScan, uint32_t scanCount, TSondelSampleList& list) override;
  bool CanFillAhead() const override { return true; }
  void FillListAhead(uint32_t firstScan, uint32_t scanCount, TSondelSampleList& list) override;
  size_t ScanCount() const { return fScans.size(); }
  // Gives back the stretches of files the readers hold; none may be filling.
  void ReleaseReaders();
  void Clear();

 private:
  struct TSource {
    QString path;
    QByteArray data;  // in-memory files only
    uint8_t layout;
  };
  struct TWindow {
    QByteArray bytes;
    int64_t start = 0;
  };
  // What decoding scans again needs: one for the walk's thread, one for the
  // thread that reads ahead of it.
  struct TReader {
    // Recently read stretches of files: the walk reads each file forward.
    std::list<std::pair<uint32_t, TWindow>> windows;  // most recent first
    TRFDataStream decoder;
    std::unique_ptr<TSondelSampleBuffer> buffers[8];  // by channel layout
  };
  void Fill(TReader& reader, uint32_t firstScan, uint32_t scanCount, TSondelSampleList& list) const;
  const uint8_t* Bytes(TReader& reader, uint32_t source, int64_t offset, uint32_t length) const;
  uint32_t InternSet(std::vector<int32_t>&& set);

  std::vector<TSource> fSources;
  std::vector<TScanRef> fScans;
  size_t fSortedCount = 0;  // the first ones, in minute order
  bool fTailSorted = true;  // the ones after them, among themselves
  std::vector<std::vector<int32_t>> fSets;
  std::map<std::vector<int32_t>, uint32_t> fSetIds;
  static constexpr int kWindows = 16;
  static constexpr int64_t kWindowBytes = 1 << 16;
  TReader fReader, fAheadReader;
};

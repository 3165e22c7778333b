#pragma once
// Reader of data files: the optional header, then one scan after another
// into a sample buffer, each checked against its MD5 checksum. After a
// damaged stretch the reader searches forward for the next intact scan.

#include <cstdint>
#include <stdexcept>

#include <QByteArray>
#include <QString>

#include "desktop/data/rfvalues.h"
#include "desktop/data/thdata.h"
#include "platform/daynumber.h"

class TSondelSampleBuffer;

// Errors that reach the caller of Open.
class ERfError : public std::runtime_error {
 public:
  explicit ERfError(const QString& message) : std::runtime_error(message.toStdString()), fMessage(message) {}
  const QString& Message() const { return fMessage; }

 private:
  QString fMessage;
};

// A data file of length 0.
class ERfEmptyFile : public ERfError {
 public:
  ERfEmptyFile() : ERfError(QStringLiteral("No data in stream file.")) {}
};

// The file could not be opened (missing, unreadable).
class EFOpenError : public ERfError {
 public:
  using ERfError::ERfError;
};

struct TRFDataHeader {
  QByteArray Signature;  // at most 4 characters
  int32_t Version = 0;
  TDateTime FileTime = 0;
  uint16_t ScanCount = 0;
  uint8_t Raw[16] = {};
  uint8_t ChannelLayout = 0;  // 0: none set yet
  bool LayoutRead = false;    // this file's header set ChannelLayout
};

class TRFDataStream {
 public:
  enum TErrorCode : uint8_t { ecNone = 0, ecHeader = 1, ecChecksum = 2, ecFormat = 3 };

  TRFDataStream() = default;
  TRFDataStream(const TRFDataStream&) = delete;
  TRFDataStream& operator=(const TRFDataStream&) = delete;

  // Opens the file read-only and reads the header; true when it has one.
  // Throws ERfEmptyFile for an empty file, EFOpenError when it cannot be opened.
  bool Open(const QString& path);
  // The same on bytes already in memory.
  bool OpenData(const QByteArray& data);
  // Next scan into the buffer's current block; false when none is delivered
  // (end of file, unknown scan kind, damage up to the end). A scan refused by
  // its checksum or damaged is skipped: the reader searches forward for the
  // next one that reads and checks out, and ErrorCode, ErrorOffset and
  // LostScans tell what was skipped.
  bool ReadScan(TSondelSampleBuffer& buffer);
  // What ReadScan leaves in the stream for the scan it delivered.
  struct TScanRead {
    int64_t start = 0;  // ScanStart
    int64_t end = 0;    // Position
    uint64_t checksumTag = 0;
    uint8_t errorCode = ecNone;
    int64_t errorOffset = 0;
    int lostScans = 0;
  };
  // The same as calling ReadScan with buffers[0], [1], ... up to count times
  // or until it returns false, and the number of scans delivered (0: the
  // first call returned false). Intact scans have their checksums compared
  // side by side, which takes a fraction of the time of one by one.
  int ReadScans(TSondelSampleBuffer* const* buffers, int count, TScanRead* reads);
  void Close();
  // Reads the scan that fills data exactly, without comparing its checksum:
  // for a scan verified when its file was read. No file needs to be open.
  bool DecodeScan(const uint8_t* data, int64_t size, TSondelSampleBuffer& buffer);
  // The first 8 characters of the checksum text of the last scan read (0
  // when it was not 32 characters): ties a scan read again to the one verified.
  uint64_t ChecksumTag() const { return fChecksumTag; }

  TErrorCode ErrorCode() const { return TErrorCode(fErrorCode); }
  bool HasHeader() const { return fHasHeader; }
  bool IsOpen() const { return fOpen; }
  const TRFDataHeader& Header() const { return fHeader; }
  QString Signature() const { return QString::fromLatin1(fHeader.Signature); }
  int Version() const { return fHeader.Version; }
  TDateTime FileTime() const { return fHeader.FileTime; }
  int ScanCount() const { return fHeader.ScanCount; }
  uint8_t ChannelLayout() const { return fHeader.ChannelLayout; }
  // Forgets what earlier files' headers set (a stream reused for files
  // that have nothing to do with each other).
  void ResetHeader() { fHeader = TRFDataHeader(); }
  // For files without a header: the layout their scans are read with.
  void SetChannelLayout(uint8_t layout) { fHeader.ChannelLayout = layout; }

  int64_t Position() const { return fReader.Position(); }
  // Where the scan ReadScan delivered last begins (after a search, the
  // place the search found it).
  int64_t ScanStart() const { return fScanStart; }
  const QByteArray& Bytes() const { return fData; }
  int64_t Size() const { return fData.size(); }
  // Where the last error began: the start of the refused or damaged scan, or
  // where header reading stopped.
  int64_t ErrorOffset() const { return fErrorOffset; }
  // Scans the last ReadScan skipped: the damaged one and every whole scan its
  // search refused by checksum on the way (0 when nothing was skipped).
  int LostScans() const { return fLostScans; }

 private:
  enum class TAttempt { Scan, End, Checksum, Format };
  bool Start();
  void ReadHeader();
  // One scan read from start; lastNoted is the start of the last value begun.
  // Without verify the checksum is read but not compared.
  TAttempt Attempt(int64_t start, TSondelSampleBuffer& buffer, int64_t& lastNoted, bool verify);
  // ReadScans' run of scans that read and match their checksums; stops
  // before the first that does not, or that needs ReadScan's search.
  int ReadIntactScans(TSondelSampleBuffer* const* buffers, int count, TScanRead* reads);
  // The one read-record routine of every scan kind.
  bool ReadChannel(int kind, TTHData& rec, bool& sized, int64_t& noted);
  // The shape nearly every kind-3 record has, read in one go; false, with
  // nothing read, for any other (ReadChannel then reads it).
  bool ReadUsualChannel3(TTHData& rec);

  QByteArray fData;
  QByteArray fFileBuffer;  // kept from file to file: no fresh pages per file
  TRFValueReader fReader;
  TRFDataHeader fHeader;
  uint8_t fErrorCode = 0;
  bool fHasHeader = false;
  bool fOpen = false;
  int64_t fErrorOffset = 0;
  int fLostScans = 0;
  uint64_t fChecksumTag = 0;
  // What the last Attempt read as the checksum, and of which block.
  const char* fChecksumText = nullptr;
  int64_t fChecksumSize = 0;
  bool fChecksumOfV2 = false;
  int64_t fScanStart = 0;
};

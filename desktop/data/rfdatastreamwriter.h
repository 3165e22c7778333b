#pragma once
// Writer of data files: a "KVXA" header (version 2 unless asked otherwise)
// and scans with the checksum the reader will compute. Each scan goes out in
// one write and is flushed, so a crash leaves at most a torn last scan,
// which the reader skips.

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "platform/daynumber.h"

class TSondelSampleBuffer;

struct TRFScanChannel {
  int Channel = 0;  // 1-based
  QByteArray Name;  // Windows-1252 bytes; the reader keeps the first 20
  int32_t SerialNumber = 0;
  uint8_t State = 0;
  uint8_t Port = 0;
  uint8_t SNR = 0;
  uint8_t Noise = 0;
  uint8_t Size = 0;
  double Temperature = 0;
  double RelativeHumidity = 0;
};

struct TRFScan {
  TDateTime Time = 0;
  QList<TRFScanChannel> Channels;
};

struct TRFScanOptions {
  int Kind = 3;           // 1, 2 or 3
  bool Sizes = true;      // kind 2: write the size char of every channel
  int Count = -1;         // kinds 2 and 3: channels written; -1 = highest given
  bool Extended = false;  // floats as 10-byte extended instead of doubles
};

// Builds the bytes of headers and scans in memory.
class TRFDataEncoder {
 public:
  // The layout decides the block (8 or 32 channels) the checksum covers.
  explicit TRFDataEncoder(uint8_t channelLayout);
  ~TRFDataEncoder();

  static QByteArray Header(TDateTime fileTime, int scanCount, uint8_t channelLayout, int version = 2,
                           const QByteArray& raw = QByteArray());
  // The encoded scan, or an empty array (with Error set) when the scan does
  // not fit the layout (channel numbers out of range, bad kind).
  QByteArray Scan(const TRFScan& scan, const TRFScanOptions& options = {}) const;
  // The checksum text the reader will expect for this scan.
  QString Checksum(const TRFScan& scan, const TRFScanOptions& options = {}) const;
  int ChannelCount() const;
  QString Error() const { return fError; }

 private:
  bool Fill(const TRFScan& scan, const TRFScanOptions& options, int& count, QString& checksum) const;
  std::unique_ptr<TSondelSampleBuffer> fBuffer;
  mutable QString fError;
};

class TRFDataStreamWriter {
 public:
  TRFDataStreamWriter();
  ~TRFDataStreamWriter();
  TRFDataStreamWriter(const TRFDataStreamWriter&) = delete;
  TRFDataStreamWriter& operator=(const TRFDataStreamWriter&) = delete;

  // Creates or empties the file and writes a version 2 header.
  bool Create(const QString& path, TDateTime fileTime, uint8_t channelLayout, int scanCount = 0);
  // Appends to an existing data file, keeping its layout (which must agree
  // with channelLayout); creates the file with a header when it is missing
  // or empty. A file that does not read cleanly to its end (unreadable
  // header, a scan refused by its checksum, bytes that are no scan) is kept
  // untouched as "<path>.damaged-<time>" and a fresh file takes its place,
  // holding every scan of the damaged one that reads cleanly, so no scan is
  // hidden behind the damage; a scan torn by a crash at the very end is cut
  // off instead.
  bool OpenAppend(const QString& path, TDateTime fileTime, uint8_t channelLayout, int scanCount = 0);
  // After OpenAppend: where a damaged file was kept, and why; else empty.
  QString KeptFile() const { return fKeptFile; }
  QString KeptReason() const { return fKeptReason; }
  // And how many of its scans the fresh file took over, and the bytes of it
  // that hold no scan taken over (the damage, and what the reader skipped).
  int CarriedScans() const { return fCarriedScans; }
  int64_t BytesLeftBehind() const { return fBytesLeftBehind; }
  bool WriteScan(const TRFScan& scan, const TRFScanOptions& options = {});
  // Bytes as they stand (tests: hand-made values, damage).
  bool WriteRaw(const QByteArray& bytes);
  void Close();
  bool IsOpen() const { return fFile.isOpen(); }
  QString ErrorString() const { return fError; }
  uint8_t ChannelLayout() const { return fLayout; }

 private:
  bool Put(const QByteArray& bytes);
  // Writes a fresh data file at to with the file time of from's header (or
  // fileTime) and every scan of from that reads cleanly.
  bool WriteIntactScans(const QString& from, const QString& to, TDateTime fileTime, uint8_t channelLayout,
                        int scanCount, int& carried, int64_t& leftBehind);
  QFile fFile;
  std::unique_ptr<TRFDataEncoder> fEncoder;
  uint8_t fLayout = 0;
  QString fError;
  QString fKeptFile, fKeptReason;
  int fCarriedScans = 0;
  int64_t fBytesLeftBehind = 0;
};

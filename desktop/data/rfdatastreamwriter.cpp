#include "desktop/data/rfdatastreamwriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfvalues.h"
#include "desktop/data/samplebuffer.h"

namespace {

// A crash while a scan is written leaves a prefix of it: a scan kind, and
// less than the largest scan this writer makes (32 channels of ~60 bytes).
constexpr int64_t kTornScanMax = 4096;

// How an existing data file ends, for appending to it.
struct TFileEnd {
  enum { Clean, TornScan, Damaged, OtherLayout } state = Clean;
  int64_t appendAt = 0;  // Clean, TornScan: where new scans go
  QString reason;        // Damaged: what is wrong, for the log
};

// The first bytes of the file from offset on.
QByteArray BytesAt(const QString& path, int64_t offset, int count) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return {};
  return f.read(count);
}

TFileEnd ExamineEnd(const QString& path, TRFDataStream& s, uint8_t layout) {
  TFileEnd end;
  auto damaged = [&](const QString& reason) {
    end.state = TFileEnd::Damaged;
    end.reason = reason;
    return end;
  };
  if (!s.HasHeader() || s.ErrorCode() != TRFDataStream::ecNone)
    return damaged(QStringLiteral("its header cannot be read"));
  if (s.ChannelLayout() != layout) {
    end.state = TFileEnd::OtherLayout;
    return end;
  }
  const std::unique_ptr<TSondelSampleBuffer> buffer = NewSampleBuffer(layout);
  if (!buffer) {
    end.state = TFileEnd::OtherLayout;
    return end;
  }
  for (;;) {
    const int64_t start = s.Position();
    const bool read = s.ReadScan(*buffer);
    if (read && s.ErrorCode() == TRFDataStream::ecNone) continue;
    if (read) return damaged(QStringLiteral("damaged bytes at offset %1").arg(start));
    switch (s.ErrorCode()) {
      case TRFDataStream::ecNone:
        if (start >= s.Size()) {
          end.appendAt = start;
          return end;
        }
        return damaged(QStringLiteral("the bytes from offset %1 on are not a scan").arg(start));
      case TRFDataStream::ecChecksum:
        return damaged(QStringLiteral("the scan at offset %1 does not match its checksum").arg(start));
      default: {
        const QByteArray tail = BytesAt(path, start, 2);
        const bool scanStart =
            !tail.isEmpty() && tail[0] == char(vaInt8) && (tail.size() < 2 || (tail[1] >= 1 && tail[1] <= 3));
        if (scanStart && s.Size() - start < kTornScanMax) {
          end.state = TFileEnd::TornScan;
          end.appendAt = start;
          return end;
        }
        return damaged(QStringLiteral("damaged bytes from offset %1 to the end").arg(start));
      }
    }
  }
}

// Keeps a file untouched under a free name "<path>.damaged-<time>".
QString SetAside(const QString& path) {
  const QString base =
      path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString aside = base;
  for (int n = 2; QFileInfo::exists(aside); ++n) aside = base + QStringLiteral("-%1").arg(n);
  return QFile::rename(path, aside) ? aside : QString();
}

void PutFloat(QByteArray& out, double v, bool extended) {
  if (extended)
    RFValue::Extended(out, v);
  else
    RFValue::Double(out, v);
}
}  // namespace

TRFDataEncoder::TRFDataEncoder(uint8_t channelLayout) : fBuffer(NewSampleBuffer(channelLayout)) {
  // A layout no reader knows still gets its scans written (tests of how the
  // readers refuse such files): as 32-channel scans.
  if (!fBuffer) fBuffer = NewSampleBuffer(2);
}

TRFDataEncoder::~TRFDataEncoder() = default;

int TRFDataEncoder::ChannelCount() const { return fBuffer->ChannelCount(); }

QByteArray TRFDataEncoder::Header(TDateTime fileTime, int scanCount, uint8_t channelLayout, int version,
                                  const QByteArray& raw) {
  QByteArray out;
  RFValue::String(out, "KVXA");
  RFValue::Integer(out, version);
  if (version == 1 || version == 2) {
    RFValue::Date(out, fileTime);
    RFValue::Integer(out, scanCount);
    RFValue::Integer(out, int32_t(raw.size()));
    out.append(raw);
    if (version == 2) RFValue::Char(out, channelLayout);
  }
  return out;
}

// Builds in the buffer exactly the block the reader will build for the scan.
bool TRFDataEncoder::Fill(const TRFScan& scan, const TRFScanOptions& o, int& count, QString& checksum) const {
  TSondelSampleBuffer& b = *fBuffer;
  if (o.Kind < 1 || o.Kind > 3) {
    fError = QStringLiteral("scan kind %1 is not 1, 2 or 3").arg(o.Kind);
    return false;
  }
  int highest = 0;
  for (const TRFScanChannel& c : scan.Channels) {
    if (c.Channel < 1 || c.Channel > b.ChannelCount() || (o.Kind == 1 && c.Channel > 8)) {
      fError = QStringLiteral("channel %1 does not fit a scan of this file").arg(c.Channel);
      return false;
    }
    highest = std::max(highest, c.Channel);
  }
  count = o.Kind == 1 ? 8 : (o.Count < 0 ? highest : o.Count);
  if (count < highest || count > b.ChannelCount()) {
    fError = QStringLiteral("channel count %1 does not fit a scan of this file").arg(count);
    return false;
  }
  b.Clear();
  const bool v2 = o.Kind == 1 || o.Kind == 2;
  for (const TRFScanChannel& c : scan.Channels) {
    if (v2) {
      TTHData_V2* r = b.ChannelV2(c.Channel);
      r->SetName(c.Name.constData(), size_t(c.Name.size()));
      r->serialNumber = c.SerialNumber;
      r->LEDstate = c.State;
      r->Port = c.Port;
      r->SNR = c.SNR;
      r->Noise = c.Noise;
      r->Temperature = c.Temperature;
      r->relativeHumidity = c.RelativeHumidity;
      if (o.Kind == 2 && o.Sizes) b.Channel(c.Channel)->size = c.Size;
    } else {
      TTHData* r = b.Channel(c.Channel);
      r->SetName(c.Name);
      r->serialNumber = c.SerialNumber;
      r->LEDstate = c.State;
      r->Port = c.Port;
      r->SNR = c.SNR;
      r->Noise = c.Noise;
      r->size = c.Size;
      r->Temperature = c.Temperature;
      r->relativeHumidity = c.RelativeHumidity;
    }
  }
  if (!v2) {
    b.SetTime(scan.Time);
    checksum = b.Checksum();
  } else if (o.Kind == 1 || !o.Sizes || count == 0) {
    b.SetTimeV2(scan.Time);
    checksum = b.ChecksumV2();
  } else {
    // Sizes were written: the reader copies V2 to current and checks that.
    b.SetTimeV2(scan.Time);
    for (int i = 1; i <= b.ChannelCount(); ++i) std::memcpy(b.Channel(i), b.ChannelV2(i), sizeof(TTHData_V2));
    b.SetTime(scan.Time);
    checksum = b.Checksum();
  }
  return true;
}

QString TRFDataEncoder::Checksum(const TRFScan& scan, const TRFScanOptions& options) const {
  int count = 0;
  QString checksum;
  return Fill(scan, options, count, checksum) ? checksum : QString();
}

QByteArray TRFDataEncoder::Scan(const TRFScan& scan, const TRFScanOptions& o) const {
  int count = 0;
  QString checksum;
  if (!Fill(scan, o, count, checksum)) return QByteArray();
  std::vector<const TRFScanChannel*> byChannel(size_t(count) + 1, nullptr);
  for (const TRFScanChannel& c : scan.Channels) byChannel[size_t(c.Channel)] = &c;  // the last one wins
  const TRFScanChannel empty;

  QByteArray out;
  out.reserve(64 + count * 64);
  RFValue::Integer(out, o.Kind);
  RFValue::Date(out, scan.Time);
  if (o.Kind != 1) RFValue::Integer(out, count);
  for (int i = 1; i <= count; ++i) {
    const TRFScanChannel& c = byChannel[size_t(i)] ? *byChannel[size_t(i)] : empty;
    RFValue::String(out, c.Name);
    RFValue::Integer(out, c.SerialNumber);
    RFValue::Char(out, c.State);
    RFValue::Char(out, c.Port);
    RFValue::Char(out, c.SNR);
    RFValue::Char(out, c.Noise);
    if (o.Kind == 3 || (o.Kind == 2 && o.Sizes)) RFValue::Char(out, c.Size);
    PutFloat(out, c.Temperature, o.Extended);
    PutFloat(out, c.RelativeHumidity, o.Extended);
  }
  RFValue::String(out, checksum.toLatin1());
  return out;
}

TRFDataStreamWriter::TRFDataStreamWriter() = default;

TRFDataStreamWriter::~TRFDataStreamWriter() { Close(); }

bool TRFDataStreamWriter::Create(const QString& path, TDateTime fileTime, uint8_t channelLayout, int scanCount) {
  Close();
  fFile.setFileName(path);
  if (!fFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    fError = fFile.errorString();
    return false;
  }
  fLayout = channelLayout;
  fEncoder = std::make_unique<TRFDataEncoder>(channelLayout);
  return Put(TRFDataEncoder::Header(fileTime, scanCount, channelLayout));
}

bool TRFDataStreamWriter::OpenAppend(const QString& path, TDateTime fileTime, uint8_t channelLayout, int scanCount) {
  Close();
  fKeptFile.clear();
  fKeptReason.clear();
  fCarriedScans = 0;
  fBytesLeftBehind = 0;
  const QFileInfo info(path);
  if (!info.exists() || info.size() == 0) return Create(path, fileTime, channelLayout, scanCount);
  TRFDataStream existing;
  try {
    existing.Open(path);
  } catch (const ERfError& e) {
    fError = e.Message();
    return false;
  }
  const TFileEnd end = ExamineEnd(path, existing, channelLayout);
  existing.Close();
  switch (end.state) {
    case TFileEnd::OtherLayout:
      fError = QStringLiteral("%1 is not a data file of channel layout %2").arg(path).arg(channelLayout);
      return false;
    case TFileEnd::Damaged: {
      // Nothing is appended behind damage: the day's file starts afresh with
      // the scans that read cleanly, and the damaged one is kept as it is.
      const QString fresh = path + QStringLiteral(".carry");
      int carried = 0;
      int64_t leftBehind = 0;
      if (!WriteIntactScans(path, fresh, fileTime, channelLayout, scanCount, carried, leftBehind)) {
        QFile::remove(fresh);
        return false;
      }
      const QString aside = SetAside(path);
      if (aside.isEmpty() || !QFile::rename(fresh, path)) {
        if (!aside.isEmpty()) QFile::rename(aside, path);
        QFile::remove(fresh);
        fError = QStringLiteral("%1 is damaged (%2) and cannot be set aside").arg(path, end.reason);
        return false;
      }
      fKeptFile = aside;
      fKeptReason = end.reason;
      fCarriedScans = carried;
      fBytesLeftBehind = leftBehind;
      break;
    }
    case TFileEnd::Clean:
    case TFileEnd::TornScan:
      break;
  }
  fFile.setFileName(path);
  if (!fFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    fError = fFile.errorString();
    return false;
  }
  // The torn scan holds no reading; cut it so the next scan starts cleanly.
  if (end.state == TFileEnd::TornScan && !fFile.resize(end.appendAt)) {
    fError = fFile.errorString();
    fFile.close();
    return false;
  }
  fLayout = channelLayout;
  fEncoder = std::make_unique<TRFDataEncoder>(channelLayout);
  return true;
}

bool TRFDataStreamWriter::WriteIntactScans(const QString& from, const QString& to, TDateTime fileTime,
                                           uint8_t channelLayout, int scanCount, int& carried, int64_t& leftBehind) {
  TRFDataStream damaged;
  try {
    damaged.Open(from);
  } catch (const ERfError& e) {
    fError = e.Message();
    return false;
  }
  // Scans are read with the layout of the day's file also where the
  // header is damaged; a scan of another layout fails its checksum.
  const bool headerIntact = damaged.HasHeader() && damaged.ErrorCode() == TRFDataStream::ecNone;
  if (headerIntact) fileTime = damaged.FileTime();
  damaged.SetChannelLayout(channelLayout);
  const std::unique_ptr<TSondelSampleBuffer> buffer = NewSampleBuffer(channelLayout);
  QByteArray scans;
  carried = 0;
  while (buffer && damaged.ReadScan(*buffer)) {
    scans.append(
        damaged.Bytes().mid(qsizetype(damaged.ScanStart()), qsizetype(damaged.Position() - damaged.ScanStart())));
    ++carried;
  }
  leftBehind = damaged.Size() - scans.size();
  damaged.Close();
  if (!Create(to, fileTime, channelLayout, scanCount)) return false;
  if (headerIntact) leftBehind -= fFile.size();  // the header is written afresh, not left behind
  if (!Put(scans)) {
    Close();
    return false;
  }
  Close();
  return true;
}

bool TRFDataStreamWriter::WriteScan(const TRFScan& scan, const TRFScanOptions& options) {
  if (!fEncoder || !fFile.isOpen()) {
    fError = QStringLiteral("no data file is open");
    return false;
  }
  const QByteArray bytes = fEncoder->Scan(scan, options);
  if (bytes.isEmpty()) {
    fError = fEncoder->Error();
    return false;
  }
  return Put(bytes);
}

bool TRFDataStreamWriter::WriteRaw(const QByteArray& bytes) {
  if (!fFile.isOpen()) {
    fError = QStringLiteral("no data file is open");
    return false;
  }
  return Put(bytes);
}

bool TRFDataStreamWriter::Put(const QByteArray& bytes) {
  // One write per scan, flushed at once: readers see whole scans, and a
  // crash tears at most the last one.
  const qint64 before = fFile.size();
  qint64 done = 0;
  while (done < bytes.size()) {
    // A short write (a disk filling up) says nothing of why; the write of
    // the rest then fails with the cause.
    const qint64 n = fFile.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) break;
    done += n;
  }
  if (done < bytes.size() || !fFile.flush()) {
    fError = fFile.error() != QFileDevice::NoError ? fFile.errorString() : QStringLiteral("write failed");
    fFile.resize(before);  // no torn scan left behind where that is still possible
    return false;
  }
  return true;
}

void TRFDataStreamWriter::Close() {
  if (fFile.isOpen()) fFile.close();
  fEncoder.reset();
}

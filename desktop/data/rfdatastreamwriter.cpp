#include "desktop/data/rfdatastreamwriter.h"

#include <QFileInfo>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfvalues.h"
#include "desktop/data/samplebuffer.h"

namespace {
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
  const QFileInfo info(path);
  if (!info.exists() || info.size() == 0) return Create(path, fileTime, channelLayout, scanCount);
  TRFDataStream existing;
  try {
    existing.Open(path);
  } catch (const ERfError& e) {
    fError = e.Message();
    return false;
  }
  const std::unique_ptr<TSondelSampleBuffer> buffer = NewSampleBuffer(channelLayout);
  if (!buffer || !existing.HasHeader() || existing.ErrorCode() != 0 || existing.ChannelLayout() != channelLayout) {
    fError = QStringLiteral("%1 is not a data file of channel layout %2").arg(path).arg(channelLayout);
    return false;
  }
  // A scan torn by a crash would make the reader's forward search start
  // inside the scans appended behind it; cut the file back to the end of
  // its last intact scan first.
  int64_t intactEnd = existing.Position();
  while (existing.ReadScan(*buffer)) intactEnd = existing.Position();
  const bool tornTail = existing.ErrorCode() == TRFDataStream::ecFormat && intactEnd < existing.Size();
  existing.Close();
  fFile.setFileName(path);
  if (!fFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    fError = fFile.errorString();
    return false;
  }
  if (tornTail && !fFile.resize(intactEnd)) {
    fError = fFile.errorString();
    fFile.close();
    return false;
  }
  fLayout = channelLayout;
  fEncoder = std::make_unique<TRFDataEncoder>(channelLayout);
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
  if (fFile.write(bytes) != bytes.size() || !fFile.flush()) {
    fError = fFile.errorString();
    return false;
  }
  return true;
}

void TRFDataStreamWriter::Close() {
  if (fFile.isOpen()) fFile.close();
  fEncoder.reset();
}

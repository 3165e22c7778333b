#include "desktop/data/rfdatastream.h"

#include <cstring>

#include <QDir>
#include <QFile>

#include "desktop/data/samplebuffer.h"

bool TRFDataStream::Open(const QString& path) {
  Close();
  // Read-only: the reader never writes to a data file, and the logging
  // service may be appending to it.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
  const qint64 size = file.size();
  fFileBuffer.resize(qsizetype(size));
  qint64 got = 0;
  while (got < size) {
    const qint64 n = file.read(fFileBuffer.data() + got, size - got);
    if (n < 0)
      throw EFOpenError(
          QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    if (n == 0) break;  // shorter than it was a moment ago
    got += n;
  }
  fFileBuffer.resize(qsizetype(got));
  return OpenData(fFileBuffer);
}

bool TRFDataStream::OpenData(const QByteArray& data) {
  Close();
  if (data.isEmpty()) throw ERfEmptyFile();
  fData = data;
  fReader = TRFValueReader(reinterpret_cast<const uint8_t*>(fData.constData()), fData.size());
  fOpen = true;
  return Start();
}

bool TRFDataStream::Start() {
  fErrorCode = ecNone;
  fErrorOffset = 0;
  fHasHeader = false;
  ReadHeader();
  return fHasHeader;
}

void TRFDataStream::Close() {
  fData.clear();
  fReader = TRFValueReader();
  fOpen = false;
}

void TRFDataStream::ReadHeader() {
  fReader.SetPosition(0);
  TRFText signature;
  if (!fReader.ReadString(signature)) {
    // Not a header: the file starts with its first scan.
    fErrorCode = ecHeader;
    fReader.SetPosition(0);
    return;
  }
  fHeader.Signature = QByteArray(signature.data, int(std::min<int64_t>(signature.size, 4)));
  if (fHeader.Signature != "KVXA") {
    fReader.SetPosition(0);
    return;
  }
  fHasHeader = true;
  // A field that cannot be read leaves the position where reading stopped;
  // ReadScan's forward search finds the first intact scan from there.
  auto fail = [this] {
    fErrorCode = ecHeader;
    fErrorOffset = fReader.Position();
  };
  int32_t version = 0;
  if (!fReader.ReadInteger(version)) return fail();
  fHeader.Version = version;
  if (version != 1 && version != 2) return;  // nothing more; layout unchanged
  if (version == 1) fHeader.ChannelLayout = 1;
  double fileTime = 0;
  if (!fReader.ReadDate(fileTime)) return fail();
  fHeader.FileTime = fileTime;
  int32_t count = 0;
  if (!fReader.ReadInteger(count)) return fail();
  fHeader.ScanCount = uint16_t(count);
  int32_t rawCount = 0;
  if (!fReader.ReadInteger(rawCount)) return fail();
  // The record holds 16 raw bytes; a longer (or negative) block is refused.
  if (rawCount < 0 || rawCount > int32_t(sizeof fHeader.Raw)) return fail();
  uint8_t raw[sizeof fHeader.Raw] = {};
  if (!fReader.ReadRaw(raw, rawCount)) return fail();
  std::memcpy(fHeader.Raw, raw, sizeof raw);
  if (version == 2) {
    uint8_t layout = 0;
    if (!fReader.ReadChar(layout)) return fail();
    fHeader.ChannelLayout = layout;
  }
}

bool TRFDataStream::ReadScan(TSondelSampleBuffer& buffer) {
  fErrorCode = ecNone;
  if (!fOpen) return false;
  const int64_t start = fReader.Position();
  int64_t noted = start;
  switch (Attempt(start, buffer, noted)) {
    case TAttempt::Scan:
      return true;
    case TAttempt::End:
      return false;
    case TAttempt::Checksum:
      fErrorCode = ecChecksum;
      fErrorOffset = start;
      return false;
    case TAttempt::Format:
      break;
  }
  // Damaged stretch: try candidate positions forward until a scan reads
  // completely with a matching checksum, or the file ends. The error code
  // stays 3 also when a scan is found, so callers can tell data was skipped.
  fErrorCode = ecFormat;
  fErrorOffset = start;
  int64_t candidate = noted > start ? noted : start + 1;
  const int64_t size = fReader.Size();
  while (candidate < size) {
    int64_t last = candidate;
    const TAttempt r = Attempt(candidate, buffer, last);
    if (r == TAttempt::Scan) return true;
    if (r == TAttempt::Format)
      candidate = last > candidate ? last : candidate + 1;
    else
      candidate = last + 1;
  }
  fReader.SetPosition(size);
  return false;
}

TRFDataStream::TAttempt TRFDataStream::Attempt(int64_t start, TSondelSampleBuffer& buffer, int64_t& noted) {
  TRFValueReader& r = fReader;
  r.SetPosition(start);
  noted = start;
  if (r.AtEnd()) return TAttempt::End;
  int32_t kind = 0;
  if (!r.ReadInteger(kind)) return TAttempt::Format;
  noted = r.Position();
  if (kind < 1 || kind > 3) return TAttempt::End;
  buffer.Clear();

  TRFText text;
  double value = 0;
  int32_t integer = 0;
  uint8_t ch = 0;
#define NOTE_AND(expr)                    \
  do {                                    \
    noted = r.Position();                 \
    if (!(expr)) return TAttempt::Format; \
  } while (0)

  NOTE_AND(r.ReadDate(value));
  const int channelCount = buffer.ChannelCount();
  bool sizes = false;
  if (kind == 1 || kind == 2) {
    buffer.SetTimeV2(value);
    int32_t n = 8;
    if (kind == 2) NOTE_AND(r.ReadInteger(n));
    for (int i = 1; i <= n; ++i) {
      noted = r.Position();
      TTHData_V2* rec = buffer.ChannelV2(i);
      if (!rec) return TAttempt::Format;  // channel beyond this buffer
      NOTE_AND(r.ReadString(text));
      rec->SetName(text.data, size_t(text.size));
      NOTE_AND(r.ReadInteger(integer));
      rec->serialNumber = integer;
      NOTE_AND(r.ReadChar(ch));
      rec->LEDstate = ch;
      NOTE_AND(r.ReadChar(ch));
      rec->Port = ch;
      NOTE_AND(r.ReadChar(ch));
      rec->SNR = ch;
      NOTE_AND(r.ReadChar(ch));
      rec->Noise = ch;
      noted = r.Position();
      if (!r.ReadFloat(value)) {
        if (kind == 1) return TAttempt::Format;
        // Not a float: the size char comes first.
        if (!r.ReadChar(ch)) return TAttempt::Format;
        buffer.Channel(i)->size = ch;
        sizes = true;
        NOTE_AND(r.ReadFloat(value));
      }
      rec->Temperature = value;
      NOTE_AND(r.ReadFloat(value));
      rec->relativeHumidity = value;
    }
  } else {
    buffer.SetTime(value);
    int32_t n = 0;
    NOTE_AND(r.ReadInteger(n));
    for (int i = 1; i <= n; ++i) {
      noted = r.Position();
      TTHData* rec = buffer.Channel(i);
      if (!rec) return TAttempt::Format;
      NOTE_AND(r.ReadString(text));
      rec->SetName(text.data, size_t(text.size));
      NOTE_AND(r.ReadInteger(integer));
      rec->serialNumber = integer;
      NOTE_AND(r.ReadChar(ch));
      rec->LEDstate = ch;
      NOTE_AND(r.ReadChar(ch));
      rec->Port = ch;
      NOTE_AND(r.ReadChar(ch));
      rec->SNR = ch;
      NOTE_AND(r.ReadChar(ch));
      rec->Noise = ch;
      NOTE_AND(r.ReadChar(ch));
      rec->size = ch;
      NOTE_AND(r.ReadFloat(value));
      rec->Temperature = value;
      NOTE_AND(r.ReadFloat(value));
      rec->relativeHumidity = value;
    }
  }
  NOTE_AND(r.ReadString(text));
#undef NOTE_AND

  auto copyV2ToCurrent = [&] {
    for (int i = 1; i <= channelCount; ++i)
      std::memcpy(buffer.Channel(i), buffer.ChannelV2(i), sizeof(TTHData_V2));  // size byte kept
    buffer.SetTime(buffer.GetTimeV2());
  };
  if (kind == 3) return buffer.ChecksumMatches(text.data, text.size, false) ? TAttempt::Scan : TAttempt::Checksum;
  if (!sizes) {
    if (!buffer.ChecksumMatches(text.data, text.size, true)) return TAttempt::Checksum;
    copyV2ToCurrent();
    return TAttempt::Scan;
  }
  copyV2ToCurrent();
  return buffer.ChecksumMatches(text.data, text.size, false) ? TAttempt::Scan : TAttempt::Checksum;
}

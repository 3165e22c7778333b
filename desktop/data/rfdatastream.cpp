#include "desktop/data/rfdatastream.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>

#include "desktop/data/md5lanes.h"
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
  // The last file's bytes may still be held by a caller that kept them:
  // fresh room then, not a copy of those bytes made only to be overwritten.
  if (!fFileBuffer.isDetached()) fFileBuffer = QByteArray();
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
  QString md5Error;
  if (!Md5Available(&md5Error)) throw EFOpenError(md5Error);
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
  fHeader.LayoutRead = false;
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
  if (version == 1) {
    fHeader.ChannelLayout = 1;
    fHeader.LayoutRead = true;
  }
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
    fHeader.LayoutRead = true;
  }
}

bool TRFDataStream::ReadScan(TSondelSampleBuffer& buffer) {
  fErrorCode = ecNone;
  fLostScans = 0;
  if (!fOpen) return false;
  const int64_t start = fReader.Position();
  int64_t noted = start;
  fScanStart = start;
  int64_t candidate = start + 1;
  switch (Attempt(start, buffer, noted, true)) {
    case TAttempt::Scan:
      return true;
    case TAttempt::End:
      return false;
    case TAttempt::Checksum:
      // The scan is refused, not the rest of the file. Its bytes are
      // searched too: a damaged length may have made it end too late.
      fErrorCode = ecChecksum;
      break;
    case TAttempt::Format:
      fErrorCode = ecFormat;
      if (noted > start) candidate = noted;
      break;
  }
  // Damaged stretch: try candidate positions forward until a scan reads
  // completely with a matching checksum, or the file ends. The error code
  // stays also when a scan is found, so callers can tell data was skipped.
  fErrorOffset = start;
  fLostScans = 1;
  const int64_t size = fReader.Size();
  while (candidate < size) {
    int64_t last = candidate;
    const TAttempt r = Attempt(candidate, buffer, last, true);
    if (r == TAttempt::Scan) {
      fScanStart = candidate;
      return true;
    }
    if (r == TAttempt::Checksum) {
      ++fLostScans;  // a whole scan, refused by its checksum
      candidate += 1;
    } else if (r == TAttempt::Format) {
      candidate = last > candidate ? last : candidate + 1;
    } else {
      candidate = last + 1;
    }
  }
  fReader.SetPosition(size);
  return false;
}

int TRFDataStream::ReadScans(TSondelSampleBuffer* const* buffers, int count, TScanRead* reads) {
  if (count <= 0) return 0;
  const int intact = ReadIntactScans(buffers, count, reads);
  if (intact > 0) return intact;
  if (!ReadScan(*buffers[0])) return 0;
  reads[0] = {fScanStart, fReader.Position(), fChecksumTag, fErrorCode, fErrorOffset, fLostScans};
  return 1;
}

int TRFDataStream::ReadIntactScans(TSondelSampleBuffer* const* buffers, int count, TScanRead* reads) {
  constexpr int kMost = 64;
  if (!fOpen || count < 2 || Md5LaneCount() < 2) return 0;
  count = std::min(count, kMost);
  const uint8_t* blocks[kMost];
  const char* texts[kMost];
  size_t blockSize = 0;
  int n = 0;
  for (; n < count; ++n) {
    const int64_t start = fReader.Position();
    int64_t noted = start;
    // A scan that does not read, or whose checksum is not 32 characters,
    // is left to ReadScan, and so are the blocks of another size.
    const uint8_t* block = nullptr;
    size_t size = 0;
    if (Attempt(start, *buffers[n], noted, false) == TAttempt::Scan && fChecksumSize == 32)
      buffers[n]->ChecksumBytes(fChecksumOfV2, block, size);
    if (!block || (n > 0 && size != blockSize)) {
      fReader.SetPosition(start);
      break;
    }
    blockSize = size;
    blocks[n] = block;
    texts[n] = fChecksumText;
    reads[n] = {start, fReader.Position(), fChecksumTag, ecNone, fErrorOffset, 0};
  }
  if (n == 0) return 0;
  uint8_t digests[kMost][16];
  if (!Md5Lanes(blocks, blockSize, size_t(n), digests)) return 0;
  for (int i = 0; i < n; ++i) {
    if (!Md5HexEquals(digests[i], texts[i])) {
      n = i;  // ReadScan takes it from here
      fReader.SetPosition(reads[i].start);
      break;
    }
  }
  if (n > 0) {
    fErrorCode = ecNone;
    fLostScans = 0;
    fScanStart = reads[n - 1].start;
    fChecksumTag = reads[n - 1].checksumTag;
  }
  return n;
}

bool TRFDataStream::DecodeScan(const uint8_t* data, int64_t size, TSondelSampleBuffer& buffer) {
  fReader = TRFValueReader(data, size);
  int64_t noted = 0;
  const bool ok = Attempt(0, buffer, noted, false) == TAttempt::Scan && fReader.Position() == size;
  fReader = TRFValueReader();
  return ok;
}

// One channel record as the scan kind lays it out, read into rec (zeroed).
// Kind 3 always carries the size char; kind 2 may (a char where the first
// float should be); kind 1 never does.
bool TRFDataStream::ReadChannel(int kind, TTHData& rec, bool& sized, int64_t& noted) {
  TRFValueReader& r = fReader;
  TRFText text;
  int32_t integer = 0;
  double value = 0;
  auto note = [&] {
    noted = r.Position();
    return true;
  };
  if (!(note() && r.ReadString(text))) return false;
  rec.SetName(text.data, size_t(text.size));
  if (!(note() && r.ReadInteger(integer))) return false;
  rec.serialNumber = integer;
  if (!(note() && r.ReadChar(rec.LEDstate) && note() && r.ReadChar(rec.Port) && note() && r.ReadChar(rec.SNR) &&
        note() && r.ReadChar(rec.Noise)))
    return false;
  note();
  if (kind == 3) {
    if (!(r.ReadChar(rec.size) && note())) return false;
  } else if (!r.ReadFloat(value)) {
    if (kind == 1 || !r.ReadChar(rec.size)) return false;
    sized = true;
    note();
  } else {
    rec.Temperature = value;
    return note() && r.ReadFloat(rec.relativeHumidity);
  }
  return r.ReadFloat(rec.Temperature) && note() && r.ReadFloat(rec.relativeHumidity);
}

// The name as a short string, the serial as an integer of 1, 2 or 4 bytes,
// five one-character strings, two doubles. Every tag and length is checked
// before anything is taken; where each value starts is noted only by
// ReadChannel, which a damaged record needs.
bool TRFDataStream::ReadChannel3FastPath(TTHData& rec) {
  const uint8_t* p = fReader.Cursor();
  const int64_t left = fReader.Left();
  if (left < 2 || p[0] != vaString) return false;
  const int64_t nameSize = p[1];
  int64_t at = 2 + nameSize;
  if (left < at + 1) return false;
  const uint8_t serialTag = p[at];
  const int64_t serialSize = serialTag == vaInt8 ? 1 : serialTag == vaInt16 ? 2 : serialTag == vaInt32 ? 4 : 0;
  if (serialSize == 0) return false;
  const int64_t chars = at + 1 + serialSize, doubles = chars + 5 * 3, end = doubles + 2 * 9;
  if (left < end) return false;
  for (int64_t q = chars; q < doubles; q += 3)
    if (p[q] != vaString || p[q + 1] != 1) return false;
  if (p[doubles] != vaDouble || p[doubles + 9] != vaDouble) return false;
  rec.SetName(reinterpret_cast<const char*>(p + 2), size_t(nameSize));
  if (serialSize == 1) {
    rec.serialNumber = int8_t(p[at + 1]);
  } else if (serialSize == 2) {
    int16_t v;
    std::memcpy(&v, p + at + 1, 2);
    rec.serialNumber = v;
  } else {
    std::memcpy(&rec.serialNumber, p + at + 1, 4);
  }
  rec.LEDstate = p[chars + 2];
  rec.Port = p[chars + 5];
  rec.SNR = p[chars + 8];
  rec.Noise = p[chars + 11];
  rec.size = p[chars + 14];
  std::memcpy(&rec.Temperature, p + doubles + 1, 8);  // little-endian, as is this machine
  std::memcpy(&rec.relativeHumidity, p + doubles + 10, 8);
  fReader.Skip(end);
  return true;
}

TRFDataStream::TAttempt TRFDataStream::Attempt(int64_t start, TSondelSampleBuffer& buffer, int64_t& noted,
                                               bool verify) {
  TRFValueReader& r = fReader;
  r.SetPosition(start);
  noted = start;
  if (r.AtEnd()) return TAttempt::End;
  int32_t kind = 0;
  if (!r.ReadInteger(kind)) return TAttempt::Format;
  noted = r.Position();
  if (kind < 1 || kind > 3) return TAttempt::End;
  buffer.Clear();

  double time = 0;
  if (!r.ReadDate(time)) return TAttempt::Format;
  // Kinds 1 and 2 fill the V2 block, kind 3 the current one.
  const bool v2 = kind != 3;
  if (v2)
    buffer.SetTimeV2(time);
  else
    buffer.SetTime(time);
  int32_t n = 8;
  if (kind != 1) {
    noted = r.Position();
    if (!r.ReadInteger(n)) return TAttempt::Format;
  }
  bool sized = false;
  for (int i = 1; i <= n; ++i) {
    noted = r.Position();
    TTHData* current = buffer.Channel(i);
    if (!current) return TAttempt::Format;  // channel beyond this buffer
    // Straight into the buffer, which Clear zeroed: no record to copy.
    if (kind == 3 && fFastPath && ReadChannel3FastPath(*current)) continue;
    TTHData rec{};
    if (!ReadChannel(kind, rec, sized, noted)) return TAttempt::Format;
    if (v2) {
      std::memcpy(buffer.ChannelV2(i), &rec, sizeof(TTHData_V2));
      current->size = rec.size;
    } else {
      *current = rec;
    }
  }
  noted = r.Position();
  TRFText checksum;
  if (!r.ReadString(checksum)) return TAttempt::Format;
  fChecksumTag = 0;
  if (checksum.size == 32) std::memcpy(&fChecksumTag, checksum.data, sizeof fChecksumTag);

  // Kinds 1 and 2 deliver the V2 records as current ones (sizes kept); the
  // checksum covers the V2 block unless a size was read.
  const bool checkV2 = v2 && !sized;
  fChecksumText = checksum.data;
  fChecksumSize = checksum.size;
  fChecksumOfV2 = checkV2;
  if (verify && checkV2 && !buffer.ChecksumMatches(checksum.data, checksum.size, true)) return TAttempt::Checksum;
  if (v2) {
    for (int i = 1; i <= buffer.ChannelCount(); ++i)
      std::memcpy(buffer.Channel(i), buffer.ChannelV2(i), sizeof(TTHData_V2));
    buffer.SetTime(buffer.GetTimeV2());
  }
  if (verify && !checkV2 && !buffer.ChecksumMatches(checksum.data, checksum.size, false)) return TAttempt::Checksum;
  return TAttempt::Scan;
}

/*
 * Exercises TRFDataStream, which reads scan files: the header, three scan kinds over four channel
 * layouts, the value tags each field accepts, MD5 checksums, recovery after damage with its error
 * codes and offsets, batch reading against single reads, and TRFDataStreamWriter appending. Files
 * are built in memory from TRFDataEncoder headers and scans, or value by value with the RFValue
 * writers. Each read needs OpenData or Open first; a file without a header also needs
 * SetChannelLayout. The fixture reuses one stream across OpenData calls, so anything a header does
 * not set stays from the previous file.
 */
#include <functional>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/datafixtures.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/md5lanes.h"
#include "desktop/data/rfvalues.h"
#include "desktop/data/samplebuffer.h"
#include "platform/ansi.h"

namespace {

// A kind-3 scan with each kind of value encoded as the test asks.
struct Encoding {
  // The defaults give the standard tag for each field, and a test case overrides one of them.
  std::function<void(QByteArray&, double)> date = RFValue::Date;
  std::function<void(QByteArray&, double)> flt = RFValue::Double;
  std::function<void(QByteArray&, const QByteArray&)> name = RFValue::String;
  std::function<void(QByteArray&, int32_t)> integer = RFValue::Integer;
  bool lowerCaseChecksum = false;
};

// Writes kind tag 3, the time, the channel count, then for each channel its name, serial, five
// chars and two floats, and last the checksum. A count above the scan's channels pads with default
// channels.
QByteArray HandScan3(uint8_t layout, const TRFScan& s, const Encoding& e, int count = -1) {
  QByteArray out;
  RFValue::Integer(out, 3);
  e.date(out, s.Time);
  const int n = count < 0 ? int(s.Channels.size()) : count;
  e.integer(out, n);
  for (int i = 0; i < n; ++i) {
    const TRFScanChannel c = i < s.Channels.size() ? s.Channels[i] : TRFScanChannel{};
    e.name(out, c.Name);
    e.integer(out, c.SerialNumber);
    for (uint8_t v : {c.State, c.Port, c.SNR, c.Noise, c.Size}) RFValue::Char(out, v);
    e.flt(out, c.Temperature);
    e.flt(out, c.RelativeHumidity);
  }
  // The checksum always comes from the encoder over s, whatever tags were used, so a scan passes
  // only if each value decodes to the same reading.
  QString sum = TRFDataEncoder(layout).Checksum(s);
  if (e.lowerCaseChecksum) sum = sum.toLower();
  RFValue::String(out, sum.toLatin1());
  return out;
}

// Each test reads through one stream; single holds 8 channels and multi holds 32.
class StreamTest : public testing::Test {
 protected:
  TRFDataStream stream;
  TSondelSampleBufferSingle single;
  TSondelSampleBufferMulti multi;

  // Reads every scan; the scan times delivered.
  QList<TDateTime> ReadAll(TSondelSampleBuffer& buf) {
    QList<TDateTime> times;
    while (stream.ReadScan(buf)) times << buf.GetTime();
    return times;
  }
};

// Each case writes the same scan twice, so a test can check the second read, the end of data and
// the final position.
TEST_F(StreamTest, RoundTripOfEveryKindAndLayout) {
  const TRFScan scan =
      Scan(At(10, 5, 30), {Ch(1, 100, 16, 21.25, 0, tmsLive, 2, "Fridge \xE9"),
                           Ch(3, 2000000, 40, -3.5, 55.5, tmsError, 6), Ch(8, 7, 48, -80, 1e-300, tmsUpdating, 4)});
  const struct {
    int layout, kind;
    bool sizes;
  } cases[] = {{1, 1, false}, {1, 2, false}, {1, 2, true},  {1, 3, true}, {2, 3, true},
               {3, 2, true},  {4, 1, false}, {4, 2, false}, {2, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " kind " << c.kind << " sizes " << c.sizes);
    TRFScanOptions o;
    o.Kind = c.kind;
    o.Sizes = c.sizes;
    ASSERT_TRUE(stream.OpenData(FileBytes(uint8_t(c.layout), {scan, scan}, o)));
    EXPECT_EQ(stream.ChannelLayout(), c.layout);
    EXPECT_EQ(stream.ScanCount(), 2);
    // Layouts 1 and 3 are read into the 8-channel buffer, layouts 2 and 4 into the 32-channel one.
    TSondelSampleBuffer& buf = (c.layout == 1 || c.layout == 3) ? static_cast<TSondelSampleBuffer&>(single) : multi;
    ASSERT_TRUE(stream.ReadScan(buf));
    EXPECT_EQ(stream.ErrorCode(), 0);
    EXPECT_EQ(buf.GetTime(), scan.Time);
    const TTHData* r1 = buf.Channel(1);
    EXPECT_EQ(r1->NameBytes(), QByteArray("Fridge \xE9"));
    EXPECT_EQ(r1->serialNumber, 100);
    EXPECT_EQ(r1->Temperature, 21.25);
    EXPECT_EQ(r1->SNR, 40);
    EXPECT_EQ(r1->Noise, 156);
    EXPECT_EQ(r1->size, c.kind == 3 || c.sizes ? 2 : 0);  // kinds 1 and 2 without sizes: 0
    EXPECT_EQ(buf.Channel(3)->relativeHumidity, 55.5);
    EXPECT_EQ(buf.Channel(3)->LEDstate, tmsError);
    EXPECT_EQ(buf.Channel(8)->relativeHumidity, 1e-300);
    // Channel 2 is not in the scan, so its record stays zero.
    EXPECT_EQ(buf.Channel(2)->serialNumber, 0);
    EXPECT_TRUE(stream.ReadScan(buf));
    // Running out of data ends reading with error code 0 and Position equal to Size.
    EXPECT_FALSE(stream.ReadScan(buf));
    EXPECT_EQ(stream.ErrorCode(), 0);
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

// For kind 2 the checksum covers the V2 block when sizes are left out and the current block when
// they are written.
TEST_F(StreamTest, KindTwoChecksumFollowsTheSizes) {
  const TRFScan scan = Scan(At(1, 0), {Ch(2, 5, 16, 20)});
  TRFDataEncoder enc(1);
  TRFScanOptions without;
  without.Kind = 2;
  without.Sizes = false;
  TRFScanOptions with = without;
  with.Sizes = true;
  // Without sizes the V2 block counts, with sizes the current block.
  TSondelSampleBufferSingle v2;
  // The V2 block is filled by hand with the same values as the scan, so its checksum is the one
  // the reader must expect when sizes are left out.
  v2.SetTimeV2(scan.Time);
  v2.ChannelV2(2)->SetName("Tx", 2);
  v2.ChannelV2(2)->serialNumber = 5;
  v2.ChannelV2(2)->LEDstate = tmsLive;
  v2.ChannelV2(2)->Port = 16;
  v2.ChannelV2(2)->SNR = 40;
  v2.ChannelV2(2)->Noise = 156;
  v2.ChannelV2(2)->Temperature = 20;
  EXPECT_EQ(enc.Checksum(scan, without), v2.ChecksumV2());
  EXPECT_NE(enc.Checksum(scan, with), v2.ChecksumV2());
  // A file whose scan carries sizes but the V2 checksum is refused.
  QByteArray bytes = enc.Scan(scan, with);
  const QByteArray right = enc.Checksum(scan, with).toLatin1();
  // The scan's own checksum text is swapped for the V2 one, so only the checksum's block is wrong.
  bytes.replace(right, v2.ChecksumV2().toLatin1());
  // OpenData fails because the data has no header, so the layout has to be set before reading.
  ASSERT_FALSE(stream.OpenData(bytes));
  stream.SetChannelLayout(1);
  EXPECT_FALSE(stream.ReadScan(single));
  // Error code 2 marks a checksum that does not match.
  EXPECT_EQ(stream.ErrorCode(), 2);
}

// Re-encodes one field per case to find which value tags the reader takes for it. Floats may come
// as double, extended or any integer width but not as a date. The date may come as an integer but
// not as a double. A name may come as any string type. Integers may come as int32 but not int64. A
// lower-case checksum is refused.
TEST_F(StreamTest, ValueTagsAcceptedWhereTheFormatAsks) {
  const TRFScan scan = Scan(EncodeDate(2008, 2, 29), {Ch(1, 300, 16, 21, 0), Ch(2, 70000, 40, -4, 60)});
  const struct {
    const char* what;
    Encoding e;
    bool ok;
  } cases[] = {
      {"doubles", {}, true},
      {"extended", {.flt = RFValue::Extended}, true},
      {"float as smallest integer", {.flt = [](QByteArray& o, double v) { RFValue::Integer(o, int32_t(v)); }}, true},
      {"float as int32", {.flt = [](QByteArray& o, double v) { RFValue::Int32(o, int32_t(v)); }}, true},
      {"float as int64", {.flt = [](QByteArray& o, double v) { RFValue::Int64(o, int64_t(v)); }}, true},
      {"float as date", {.flt = RFValue::Date}, false},
      {"date as integer", {.date = [](QByteArray& o, double v) { RFValue::Integer(o, int32_t(v)); }}, true},
      {"date as int64", {.date = [](QByteArray& o, double v) { RFValue::Int64(o, int64_t(v)); }}, true},
      {"date as double", {.date = RFValue::Double}, false},
      {"name as long string", {.name = RFValue::LString}, true},
      {"name as wide string",
       {.name = [](QByteArray& o, const QByteArray& s) { RFValue::WString(o, FromAnsi(s)); }},
       true},
      {"name as UTF-8",
       {.name = [](QByteArray& o, const QByteArray& s) { RFValue::UTF8String(o, FromAnsi(s)); }},
       true},
      {"integers as int32", {.integer = RFValue::Int32}, true},
      {"integer as int64", {.integer = [](QByteArray& o, int32_t v) { RFValue::Int64(o, v); }}, false},
      {"lower-case checksum", {.lowerCaseChecksum = true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The header says one scan in layout 1, matching HandScan3's layout.
    QByteArray bytes = TRFDataEncoder::Header(0, 1, 1) + HandScan3(1, scan, c.e);
    stream.OpenData(bytes);
    const bool read = stream.ReadScan(single);
    EXPECT_EQ(read, c.ok);
    if (read) {
      EXPECT_EQ(single.GetTime(), scan.Time);
      EXPECT_EQ(single.Channel(2)->serialNumber, 70000);
      EXPECT_EQ(single.Channel(2)->Temperature, -4);
      EXPECT_EQ(single.Channel(1)->NameBytes(), "Tx");
    } else {
      // Each refused encoding leaves a nonzero error code.
      EXPECT_NE(stream.ErrorCode(), 0);
    }
  }
}

TEST_F(StreamTest, CharsFromWideAndUtf8Strings) {
  // A state char written as one UTF-16 unit or a two-byte UTF-8 character
  // arrives as one Windows-1252 character.
  QByteArray scan;
  RFValue::Integer(scan, 3);
  RFValue::Date(scan, At(2, 0));
  RFValue::Integer(scan, 1);
  RFValue::String(scan, "Tx");
  RFValue::Integer(scan, 9);
  RFValue::WString(scan, QStringLiteral("\x01"));
  // The UTF-8 é (0xE9) must land as the port byte 0xE9.
  RFValue::UTF8String(scan, QString(QChar(0xE9)));  // port 0xE9
  RFValue::Char(scan, 1);
  RFValue::Char(scan, 2);
  RFValue::Char(scan, 3);
  RFValue::Double(scan, 1);
  RFValue::Double(scan, 2);
  TRFScan expected = Scan(At(2, 0), {Ch(1, 9, 0xE9, 1, 2, 1, 3, "Tx")});
  // The checksum is taken over the block the reader fills, so SNR and Noise must hold the chars 1
  // and 2 written after the port.
  expected.Channels[0].SNR = 1;
  expected.Channels[0].Noise = 2;
  RFValue::String(scan, TRFDataEncoder(2).Checksum(expected).toLatin1());
  // Layout 2 gives 32 channels, so the scan is read into multi.
  stream.OpenData(TRFDataEncoder::Header(0, 1, 2) + scan);
  ASSERT_TRUE(stream.ReadScan(multi));
  EXPECT_EQ(multi.Channel(1)->Port, 0xE9);
  EXPECT_EQ(multi.Channel(1)->LEDstate, 1);
}

TEST_F(StreamTest, HeaderVersions) {
  const TRFScan scan = Scan(At(3, 0), {Ch(1, 1, 16, 20)});
  TRFDataEncoder enc8(1);
  // Version 1: layout 1 whatever follows.
  ASSERT_TRUE(stream.OpenData(TRFDataEncoder::Header(At(0, 0), 1440, 4, 1, "0123456789abcdef") + enc8.Scan(scan)));
  EXPECT_EQ(stream.Version(), 1);
  EXPECT_EQ(stream.ChannelLayout(), 1);
  EXPECT_EQ(stream.ScanCount(), 1440);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stream.Header().Raw), 16), "0123456789abcdef");
  EXPECT_TRUE(stream.ReadScan(single));
  // Version 2 sets the layout; another version leaves the previous one.
  ASSERT_TRUE(stream.OpenData(TRFDataEncoder::Header(At(0, 0), 70000, 4) + TRFDataEncoder(4).Scan(scan)));
  EXPECT_EQ(stream.ChannelLayout(), 4);
  EXPECT_EQ(stream.ScanCount(), 70000 & 0xFFFF);  // kept as 16 bits
  // Version 7 does not read a layout, so the stream keeps 4 from the previous file, while a fresh
  // stream shows 0.
  ASSERT_TRUE(stream.OpenData(TRFDataEncoder::Header(0, 0, 0, 7) + TRFDataEncoder(4).Scan(scan)));
  EXPECT_EQ(stream.Version(), 7);
  EXPECT_EQ(stream.ChannelLayout(), 4);
  EXPECT_EQ(stream.ErrorCode(), 0);
  EXPECT_TRUE(stream.ReadScan(multi));
  TRFDataStream fresh;
  fresh.OpenData(TRFDataEncoder::Header(0, 0, 0, 7) + TRFDataEncoder(4).Scan(scan));
  EXPECT_EQ(fresh.ChannelLayout(), 0);
}

TEST_F(StreamTest, FileWithoutHeaderIsReadFromItsFirstByte) {
  const TRFScan scan = Scan(At(3, 0), {Ch(1, 1, 16, 20)});
  const QByteArray body = TRFDataEncoder(1).Scan(scan) + TRFDataEncoder(1).Scan(scan);
  // Without a header OpenData returns false but leaves Position at 0, so after SetChannelLayout
  // both scans are read from the first byte.
  EXPECT_FALSE(stream.OpenData(body));
  EXPECT_FALSE(stream.HasHeader());
  EXPECT_EQ(stream.ErrorCode(), 1);  // the first value is no string
  stream.SetChannelLayout(1);
  EXPECT_EQ(ReadAll(single).size(), 2);
  // A first string other than "KVXA" is no header either.
  QByteArray other;
  RFValue::String(other, "KVXB-and-more");
  EXPECT_FALSE(stream.OpenData(other + body));
  // Signature holds the first four characters of the first string, even when that string is not a
  // header.
  EXPECT_EQ(stream.Signature(), "KVXB");
  EXPECT_EQ(stream.Position(), 0);
}

TEST_F(StreamTest, LongRawHeaderBlockIsRefused) {
  const TRFScan scan = Scan(At(3, 0), {Ch(1, 1, 16, 20)});
  const QByteArray raw17(17, '\xAA');
  // This first file sets layout 2 and raw bytes of 0x11, which the refused header below must leave
  // in place.
  ASSERT_TRUE(stream.OpenData(TRFDataEncoder::Header(At(0, 0), 3, 2, 2, QByteArray(16, '\x11'))));
  // A raw block of 17 bytes is longer than the 16 the header keeps, so OpenData still returns true
  // but sets error 1.
  ASSERT_TRUE(stream.OpenData(TRFDataEncoder::Header(At(0, 0), 3, 1, 2, raw17) + TRFDataEncoder(1).Scan(scan)));
  EXPECT_EQ(stream.ErrorCode(), 1);
  EXPECT_TRUE(stream.HasHeader());
  EXPECT_EQ(stream.ChannelLayout(), 2);  // not read: the previous file's stays
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stream.Header().Raw), 16), QByteArray(16, '\x11'));
  // The forward search finds the scan behind the refused block.
  stream.SetChannelLayout(1);
  ASSERT_TRUE(stream.ReadScan(single));
  EXPECT_EQ(single.Channel(1)->serialNumber, 1);
  // A negative count is refused the same way.
  QByteArray neg;
  RFValue::String(neg, "KVXA");
  RFValue::Integer(neg, 1);
  RFValue::Date(neg, 0);
  RFValue::Integer(neg, 0);
  RFValue::Integer(neg, -1);
  stream.OpenData(neg);
  EXPECT_EQ(stream.ErrorCode(), 1);
}

// An empty file throws ERfEmptyFile with its message; a missing path or a directory throws
// EFOpenError, and the stream then reads nothing.
TEST_F(StreamTest, EmptyAndMissingFiles) {
  QTemporaryDir dir;
  const QString empty = dir.filePath("empty.drc");
  EXPECT_TRUE(PutFile(empty, QByteArray()));
  try {
    stream.Open(empty);
    FAIL() << "no exception";
  } catch (const ERfEmptyFile& e) {
    EXPECT_EQ(e.Message(), "No data in stream file.");
  }
  EXPECT_THROW(stream.Open(dir.filePath("missing.drc")), EFOpenError);
  EXPECT_THROW(stream.Open(dir.path()), EFOpenError);
  EXPECT_FALSE(stream.ReadScan(single));
}

TEST_F(StreamTest, ChannelCountEdges) {
  // N = 0: the checksum covers a block holding only the scan time.
  TSondelSampleBufferSingle timeOnly;
  // The checksum for N = 0 comes from a buffer holding only the time, since a scan without
  // channels fills nothing else.
  timeOnly.SetTime(At(4, 0));
  QByteArray zero;
  RFValue::Integer(zero, 3);
  RFValue::Date(zero, At(4, 0));
  RFValue::Integer(zero, 0);
  RFValue::String(zero, timeOnly.Checksum().toLatin1());
  // N = 9 into an 8-channel buffer is a format error; the next scan is found.
  const TRFScan nine = Scan(At(5, 0), {Ch(1, 1, 16, 20)});
  QByteArray bad;
  RFValue::Integer(bad, 3);
  RFValue::Date(bad, At(5, 0));
  RFValue::Integer(bad, 9);
  for (int i = 0; i < 9; ++i) {
    RFValue::String(bad, "Tx");
    RFValue::Integer(bad, i + 1);
    for (int k = 0; k < 5; ++k) RFValue::Char(bad, 0);
    RFValue::Double(bad, 0);
    RFValue::Double(bad, 0);
  }
  // The 32-character checksum is never checked, because the count of 9 already fails in an
  // 8-channel buffer.
  RFValue::String(bad, QByteArray(32, 'A'));
  const QByteArray good = TRFDataEncoder(1).Scan(Scan(At(6, 0), {Ch(2, 2, 16, 20)}));
  // The header promises 3 scans: the empty one, the bad one and the good one.
  stream.OpenData(TRFDataEncoder::Header(0, 3, 1) + zero + bad + good);
  ASSERT_TRUE(stream.ReadScan(single));
  EXPECT_EQ(single.GetTime(), At(4, 0));
  EXPECT_EQ(single.Channel(1)->serialNumber, 0);
  ASSERT_TRUE(stream.ReadScan(single));
  EXPECT_EQ(stream.ErrorCode(), 3);  // a damaged stretch was skipped
  EXPECT_EQ(single.GetTime(), At(6, 0));
  // ErrorCode reports on the last ReadScan, so the clean end after the skip shows 0 again.
  EXPECT_FALSE(stream.ReadScan(single));
  EXPECT_EQ(stream.ErrorCode(), 0);
  (void)nine;
}

// Flips the low bit of one byte in one or two scans of four, either the last checksum character or
// a byte 40 from the end inside the readings. Only damaged scans are lost, the first error is code
// 2, and ErrorOffset points at the start of the first refused scan.
TEST_F(StreamTest, ChecksumMismatchLosesOnlyThatScan) {
  TRFDataEncoder enc(1);
  QList<QByteArray> scans;
  for (int m = 0; m < 4; ++m) scans << enc.Scan(Scan(At(1, m), {Ch(1, 1, 16, 20 + m)}));
  const QByteArray header = TRFDataEncoder::Header(0, 4, 1);
  auto flip = [](QByteArray& b, qsizetype at) { b[at] = char(b.at(at) ^ 0x01); };
  const struct {
    const char* what;
    std::function<void(QList<QByteArray>&)> damage;
    QList<int> minutes;  // scans delivered
    int lost;            // scans the reader says it skipped
    int refused;         // the first of them
  } cases[] = {
      {"a checksum character", [&](QList<QByteArray>& s) { flip(s[1], s[1].size() - 1); }, {0, 2, 3}, 1, 1},
      {"a reading's byte", [&](QList<QByteArray>& s) { flip(s[1], s[1].size() - 40); }, {0, 2, 3}, 1, 1},
      {"two scans in a row",
       [&](QList<QByteArray>& s) {
         flip(s[1], s[1].size() - 1);
         flip(s[2], s[2].size() - 1);
       },
       {0, 3},
       2,
       1},
      {"the last scan", [&](QList<QByteArray>& s) { flip(s[3], s[3].size() - 1); }, {0, 1, 2}, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QList<QByteArray> damaged = scans;
    c.damage(damaged);
    stream.OpenData(header + damaged.join());
    QList<int> minutes;
    int lost = 0;
    // Only the first error is recorded, so in the two-scan case the offset is that of scan 1.
    qint64 offset = -1;
    for (;;) {
      const bool read = stream.ReadScan(single);
      // LostScans is added after every call, so the total counts each skipped scan once.
      lost += stream.LostScans();
      if (stream.ErrorCode() != 0 && offset < 0) {
        EXPECT_EQ(stream.ErrorCode(), 2);
        offset = stream.ErrorOffset();
      }
      if (!read) break;
      // Times are in days, so the difference times 1440 gives minutes. At(1, 2) less At(1, 0)
      // gives 2, and lround absorbs rounding error.
      minutes << int(std::lround((single.GetTime() - At(1, 0)) * 1440));
    }
    EXPECT_EQ(minutes, c.minutes);
    EXPECT_EQ(lost, c.lost);
    qint64 at = header.size();
    // The expected offset is the header's length plus the lengths of the scans before the refused
    // one.
    for (int k = 0; k < c.refused; ++k) at += scans[k].size();
    EXPECT_EQ(offset, at);  // where the refused scan starts
  }
}

// Walks the middle scan with TRFValueReader to record where each of its values starts, then puts
// 0x7F, which is no tag, at each of those places in turn. Every time, the first and third scans
// must still come through.
TEST_F(StreamTest, DamageLosesOnlyTheDamagedScan) {
  TRFDataEncoder enc(2);
  QList<QByteArray> scans;
  for (int i = 0; i < 3; ++i) scans << enc.Scan(Scan(At(7, i), {Ch(1, 10 + i, 16, 20), Ch(32, 99, 40, 1, 2)}));
  const QByteArray header = TRFDataEncoder::Header(0, 3, 2);
  // The start of every value of the middle scan (kind 3, two channels).
  QList<int> tags;
  TRFValueReader r(reinterpret_cast<const uint8_t*>(scans[1].constData()), scans[1].size());
  int32_t i32;
  double d;
  uint8_t ch;
  TRFText text;
  auto note = [&](bool ok) { ASSERT_TRUE(ok); };
  tags << int(r.Position());
  note(r.ReadInteger(i32));
  tags << int(r.Position());
  note(r.ReadDate(d));
  tags << int(r.Position());
  note(r.ReadInteger(i32));
  // The loop reads 32 channel entries and then expects the end, so a layout-2 scan carries one
  // entry per channel even when only two hold readings.
  for (int c = 0; c < 32; ++c) {
    tags << int(r.Position());
    note(r.ReadString(text));
    tags << int(r.Position());
    note(r.ReadInteger(i32));
    for (int k = 0; k < 5; ++k) {
      tags << int(r.Position());
      note(r.ReadChar(ch));
    }
    tags << int(r.Position());
    note(r.ReadFloat(d));
    tags << int(r.Position());
    note(r.ReadFloat(d));
  }
  tags << int(r.Position());
  note(r.ReadString(text));
  ASSERT_TRUE(r.AtEnd());
  for (int pos : tags) {
    SCOPED_TRACE(pos);
    QByteArray broken = scans[1];
    broken[pos] = char(0x7F);  // no tag
    stream.OpenData(header + scans[0] + broken + scans[2]);
    ASSERT_TRUE(stream.ReadScan(multi));
    EXPECT_EQ(multi.GetTime(), At(7, 0));
    ASSERT_TRUE(stream.ReadScan(multi));
    EXPECT_EQ(multi.GetTime(), At(7, 2));
    EXPECT_EQ(stream.ErrorCode(), 3);
    // The third scan was written with serial 10 + 2.
    EXPECT_EQ(multi.Channel(1)->serialNumber, 12);
    EXPECT_FALSE(stream.ReadScan(multi));
  }
}

TEST_F(StreamTest, TornLastScanAndHugeLengths) {
  TRFDataEncoder enc(1);
  const QByteArray full = TRFDataEncoder::Header(0, 2, 1) + enc.Scan(Scan(At(1, 0), {Ch(1, 1, 16, 20)})) +
                          enc.Scan(Scan(At(1, 1), {Ch(1, 1, 16, 20)}));
  // Cutting 1 to 57 bytes off the end always tears the second scan, leaving one good scan and
  // error 3.
  for (int cut = 1; cut < 60; cut += 7) {
    stream.OpenData(full.left(full.size() - cut));
    EXPECT_EQ(ReadAll(single).size(), 1) << cut;
    EXPECT_EQ(stream.ErrorCode(), 3) << cut;
  }
  // Length fields that promise more than the file holds.
  for (uint8_t tag : {uint8_t(vaLString), uint8_t(vaWString), uint8_t(vaUTF8String)}) {
    QByteArray bytes = TRFDataEncoder::Header(0, 2, 1);
    RFValue::Integer(bytes, 3);
    RFValue::Date(bytes, 0);
    RFValue::Integer(bytes, 1);
    bytes.append(char(tag));
    // The length field promises far more bytes than the three that follow, and the reader must
    // stop with error 3.
    bytes.append("\xFF\xFF\xFF\x7F", 4);
    bytes.append("abc");
    stream.OpenData(bytes);
    EXPECT_FALSE(stream.ReadScan(single));
    EXPECT_EQ(stream.ErrorCode(), 3);
  }
}

// An unknown kind tag ends reading with code 0, and the valid scan behind it is never reached.
TEST_F(StreamTest, UnknownKindEndsQuietly) {
  QByteArray bytes = TRFDataEncoder::Header(0, 1, 1);
  RFValue::Integer(bytes, 7);
  bytes += TRFDataEncoder(1).Scan(Scan(At(1, 0), {Ch(1, 1, 16, 20)}));
  stream.OpenData(bytes);
  EXPECT_FALSE(stream.ReadScan(single));
  EXPECT_EQ(stream.ErrorCode(), 0);
}

TEST(ExtendedValues, ConvertBothWays) {
  // Values run from tiny to huge, with fractions, and each must survive the 10-byte extended form
  // unchanged.
  for (double v : {0.0, 1.0, -2.5, 39507.123456789, 1e-300, -1e300, 123456789.125}) {
    uint8_t b[10];
    TRFValueReader::DoubleToExtended(v, b);
    EXPECT_EQ(TRFValueReader::ExtendedToDouble(b), v);
  }
  // 1.0 as the x87 stores it.
  const uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(TRFValueReader::ExtendedToDouble(one), 1.0);
}

TEST(Writer, AppendsToAnExistingFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("2008-Feb-29_R1.drc");
  TRFDataStreamWriter w;
  ASSERT_TRUE(w.Create(path, At(0, 0), 3, 1440));
  ASSERT_TRUE(w.WriteScan(Scan(At(1, 0), {Ch(1, 1, 16, 20)})));
  EXPECT_FALSE(w.WriteScan(Scan(At(1, 0), {Ch(9, 1, 16, 20)})));  // no channel 9 in this layout
  // A crash tears the last scan; writing on appends behind it.
  const QByteArray torn = TRFDataEncoder(3).Scan(Scan(At(1, 1), {Ch(1, 1, 16, 20)}));
  // Half a scan is written to leave a torn tail, as a crash would.
  ASSERT_TRUE(w.WriteRaw(torn.left(torn.size() / 2)));
  w.Close();
  // OpenAppend refuses a layout other than the file's.
  EXPECT_FALSE(w.OpenAppend(path, At(0, 0), 4));  // another layout
  ASSERT_TRUE(w.OpenAppend(path, At(0, 0), 3));
  ASSERT_TRUE(w.WriteScan(Scan(At(1, 2), {Ch(1, 1, 16, 20)})));
  w.Close();

  TRFDataStream s;
  ASSERT_TRUE(s.Open(path));
  EXPECT_EQ(s.ChannelLayout(), 3);
  EXPECT_EQ(s.ScanCount(), 1440);
  TSondelSampleBufferSingle buf;
  QList<TDateTime> times;
  while (s.ReadScan(buf)) times << buf.GetTime();
  // The torn scan is skipped, so only the scans on either side of it are read back; the scan count
  // stays the 1440 given to Create.
  EXPECT_EQ(times, (QList<TDateTime>{At(1, 0), At(1, 2)}));

  // A missing file is created with its header.
  ASSERT_TRUE(w.OpenAppend(dir.filePath("new.drc"), At(0, 0), 2));
  ASSERT_TRUE(w.WriteScan(Scan(At(1, 0), {Ch(32, 1, 16, 20)})));
  w.Close();
  TRFDataStream s2;
  EXPECT_TRUE(s2.Open(dir.filePath("new.drc")));
  EXPECT_EQ(s2.ChannelLayout(), 2);
}

}  // namespace

// Batches deliver exactly what one ReadScan after another delivers: the same
// scans with the same positions, tags and error codes, and the same state
// where the reading stops. Each damage is placed past the first batch's
// start so that batches are cut short before it.
TEST(ScanBatches, DeliverWhatReadScanDelivers) {
  // Builds a 40-scan layout-2 file and damages it in five ways. Each file is read scan by scan and
  // then in batches of 1, 3 and 32 at 1, 8 and 16 MD5 lanes. Both readings must give the same
  // list.
  TRFDataEncoder enc(2);
  QList<QByteArray> scans;
  for (int i = 0; i < 40; ++i) {
    TRFScanOptions o;
    if (i % 7 == 3) o = {.Kind = 2, .Sizes = false};  // checksum over the V2 block: another size
    scans << enc.Scan(Scan(At(3, i), {Ch(1, 100 + i, 16, 20 + i), Ch(32, 99, 40, 1, 2)}), o);
  }
  const QByteArray header = TRFDataEncoder::Header(0, 40, 2);
  auto file = [&](const std::function<void(QList<QByteArray>&)>& damage) {
    QList<QByteArray> s = scans;
    damage(s);
    return header + s.join();
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"intact", file([](QList<QByteArray>&) {})},
      {"a damaged value", file([](QList<QByteArray>& s) { s[17][40] = char(0x7F); })},
      {"a wrong checksum", file([](QList<QByteArray>& s) { s[33][s[33].size() - 1] ^= 1; })},
      {"a lower-case checksum", file([](QList<QByteArray>& s) { s[9] = s[9].toLower(); })},
      {"bytes between scans", file([](QList<QByteArray>& s) { s[20].prepend("\x01\x02\x03", 3); })},
      {"a torn end", file([](QList<QByteArray>& s) { s[39].chop(5); })},
  };
  // Holds all the per-scan state that batch and single reading must agree on.
  struct TRead {
    int64_t start, end, errorOffset;
    uint64_t tag;
    uint8_t code;
    TDateTime time;
    int32_t serial;
    double temperature;
    bool operator==(const TRead&) const = default;
  };
  for (const auto& c : cases) {
    TRFDataStream one;
    TSondelSampleBufferMulti buffer;
    one.OpenData(c.bytes);
    std::vector<TRead> expected;
    // The reference run with single ReadScan calls.
    while (one.ReadScan(buffer))
      expected.push_back({one.ScanStart(), one.Position(), one.ErrorOffset(), one.ChecksumTag(), one.ErrorCode(),
                          buffer.GetTime(), buffer.Channel(1)->serialNumber, buffer.Channel(1)->Temperature});
    for (int lanes : {1, 8, 16}) {
      SetMd5LaneCount(lanes);
      for (int batch : {1, 3, 32}) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << Md5LaneCount() << " lanes, batches of " << batch);
        TRFDataStream many;
        std::vector<std::unique_ptr<TSondelSampleBufferMulti>> buffers;
        std::vector<TSondelSampleBuffer*> pointers;
        // ReadScans fills one TScanRead and one buffer per slot, up to batch of each.
        std::vector<TRFDataStream::TScanRead> reads{size_t(batch), TRFDataStream::TScanRead{}};
        for (int k = 0; k < batch; ++k) pointers.push_back(buffers.emplace_back(new TSondelSampleBufferMulti).get());
        many.OpenData(c.bytes);
        std::vector<TRead> got;
        // ReadScans returns how many slots it filled, and 0 ends the reading.
        while (const int n = many.ReadScans(pointers.data(), batch, reads.data())) {
          for (int k = 0; k < n; ++k) {
            const auto& r = reads[size_t(k)];
            got.push_back({r.start, r.end, r.errorOffset, r.checksumTag, r.errorCode, pointers[size_t(k)]->GetTime(),
                           pointers[size_t(k)]->Channel(1)->serialNumber,
                           pointers[size_t(k)]->Channel(1)->Temperature});
          }
          // After a batch the stream's own positions match those of the batch's last scan.
          EXPECT_EQ(many.ScanStart(), got.back().start);
          EXPECT_EQ(many.Position(), got.back().end);
        }
        EXPECT_TRUE(got == expected) << got.size() << " scans instead of " << expected.size();
        EXPECT_EQ(many.ErrorCode(), one.ErrorCode());
        EXPECT_EQ(many.ErrorOffset(), one.ErrorOffset());
        EXPECT_EQ(many.Position(), one.Position());
      }
    }
    // Width 0 is set again so the widths tried here do not carry into later tests.
    SetMd5LaneCount(0);
  }
}

// A buffer that has read scans of every kind shows, after each read, the
// same blocks as a fresh buffer that read only that scan: Clear leaves no
// record of an earlier scan, in whichever block it went.
TEST(ScanBuffers, EveryReadLeavesWhatAFreshBufferWould) {
  TRFDataEncoder enc(2);
  // The kinds are mixed and sizes alternate, so successive scans write into different blocks and
  // leave different bytes behind.
  const int kinds[] = {3, 2, 3, 1, 1, 3, 2, 2, 3};
  QByteArray bytes = TRFDataEncoder::Header(0, int(std::size(kinds)), 2);
  QList<QByteArray> scans;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    TRFScanOptions o;
    o.Kind = kinds[i];
    o.Sizes = i % 2 == 0;
    scans << enc.Scan(Scan(At(5, int(i)), {Ch(1, 300 + int(i), 16, 20 + double(i)), Ch(8, 77, 40, 3, 50)}), o);
    bytes += scans.back();
  }
  TRFDataStream stream;
  TSondelSampleBufferMulti reused;
  stream.OpenData(bytes);
  for (size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(testing::Message() << "scan " << i << ", kind " << kinds[i]);
    ASSERT_TRUE(stream.ReadScan(reused));
    TRFDataStream alone;
    TSondelSampleBufferMulti fresh;
    // The same scan's bytes behind a one-scan layout-2 header, read by a fresh stream into a fresh
    // buffer.
    alone.OpenData(TRFDataEncoder::Header(0, 1, 2) + scans[qsizetype(i)]);
    ASSERT_TRUE(alone.ReadScan(fresh));
    EXPECT_EQ(reused.CurrentBlock(), fresh.CurrentBlock());
    EXPECT_EQ(reused.BlockV2(), fresh.BlockV2());
  }
}

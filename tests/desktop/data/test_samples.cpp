/*
 * Checks the sample buffers' fixed byte images and their MD5 checksums, the rules of Validate, the
 * path from buffer into sample lists and the collection's serial list, the text-like ordering of
 * serial numbers, and the collection's minute keys. Each buffer block is a 16-byte head followed
 * by one record per channel: 56 bytes in the current block and 48 in the V2 block. So 8 channels
 * give 16 + 8 × 56 = 464 and 16 + 8 × 48 = 400 bytes, and 32 channels give 1808 and 1552.
 */
#include <cstring>
#include <vector>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include "tests/support/datafixtures.h"
#include "desktop/data/samplebuffer.h"
#include "desktop/data/samplelist.h"
#include "desktop/data/serialtext.h"

namespace {

void SetRecord(TTHData* r, int32_t sn, uint8_t port, uint8_t state, double t, double rh = 0) {
  r->serialNumber = sn;
  r->Port = port;
  r->LEDstate = state;
  r->Temperature = t;
  r->relativeHumidity = rh;
}

// Qt's MD5 in upper-case hex, the reference for the buffers' checksums.
QString Md5Upper(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

TEST(SampleBuffer, ChannelsAndBlockSizes) {
  TSondelSampleBufferSingle single;
  TSondelSampleBufferMulti multi;
  EXPECT_EQ(single.ChannelCount(), 8);
  EXPECT_EQ(multi.ChannelCount(), 32);
  // Channels are numbered from 1, so 0, -1 and 9 in an 8-channel buffer give null.
  for (int i : {0, 9, -1}) {
    EXPECT_EQ(single.Channel(i), nullptr) << i;
    EXPECT_EQ(single.ChannelV2(i), nullptr) << i;
  }
  EXPECT_NE(single.Channel(8), nullptr);
  EXPECT_EQ(multi.Channel(33), nullptr);
  EXPECT_NE(multi.Channel(32), nullptr);
  EXPECT_EQ(single.CurrentBlock().size(), 464);
  EXPECT_EQ(single.BlockV2().size(), 400);
  EXPECT_EQ(multi.CurrentBlock().size(), 1808);
  EXPECT_EQ(multi.BlockV2().size(), 1552);
}

TEST(SampleBuffer, ChecksumIsUpperCaseMd5OfTheWholeBlock) {
  TSondelSampleBufferSingle a, b;
  // A fresh buffer is all zeros, so its checksum is the MD5 of that many zero bytes.
  EXPECT_EQ(a.Checksum(), Md5Upper(QByteArray(464, '\0')));
  EXPECT_EQ(a.ChecksumV2(), Md5Upper(QByteArray(400, '\0')));
  for (TSondelSampleBuffer* buf : {static_cast<TSondelSampleBuffer*>(&a), static_cast<TSondelSampleBuffer*>(&b)}) {
    buf->SetTime(At(10, 5));
    SetRecord(buf->Channel(3), 1234, 16, tmsLive, 21.5);
    buf->Channel(3)->SetName(QByteArray("Freezer"));
  }
  EXPECT_EQ(a.Checksum(), b.Checksum());
  EXPECT_EQ(a.Checksum(), Md5Upper(a.CurrentBlock()));
  // The checksum covers every byte of the block, padding included.
  b.Channel(3)->pad1[1] = 1;  // a padding byte counts too
  EXPECT_NE(a.Checksum(), b.Checksum());
  b.Clear();
  // Clear zeroes the whole block, padding included.
  EXPECT_EQ(b.Checksum(), Md5Upper(QByteArray(464, '\0')));
}

TEST(SampleBuffer, RecordImageByteForByte) {
  TSondelSampleBufferSingle buf;
  buf.SetTime(39507.5);
  TTHData* r = buf.Channel(2);
  r->SetName(QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));  // kept to 20
  SetRecord(r, 0x01020304, 0x10, 1, 2.5, 50);
  r->SNR = 0x11;
  r->Noise = 0x22;
  r->size = 0x33;
  QByteArray expected(464, '\0');
  const double time = 39507.5, t = 2.5, rh = 50;
  std::memcpy(expected.data(), &time, 8);
  // Channel 2's record starts after the 16-byte head and channel 1's 56-byte record.
  char* rec = expected.data() + 16 + 56;
  rec[0] = 20;
  std::memcpy(rec + 1, "ABCDEFGHIJKLMNOPQRST", 20);
  const char sn[] = {4, 3, 2, 1};
  // The serial 0x01020304 is stored least significant byte first.
  std::memcpy(rec + 24, sn, 4);
  rec[28] = 1;
  rec[29] = 0x10;
  rec[30] = 0x11;
  rec[31] = 0x22;
  std::memcpy(rec + 32, &t, 8);
  std::memcpy(rec + 40, &rh, 8);
  rec[48] = 0x33;
  EXPECT_EQ(buf.CurrentBlock(), expected);
}

// Out-of-range readings set state tmsInvalidData and keep the value. In these cases port 16
// refuses 130 and -31, port 40 refuses a humidity of 101 or a temperature of 200, and port 48
// refuses 21. Ports 64, 56 and 36 keep their values, and a no-signal record is left alone.
// Validate returns true in every case.
TEST(SampleBuffer, Validate) {
  const struct {
    uint8_t port, state;
    double t, rh;
    uint8_t state2;
    double t2, rh2;
  } cases[] = {
      // Out of range: state 7, the value kept as reported.
      {16, tmsLive, 25, 0, tmsLive, 25, 0},
      {16, tmsLive, 130, 0, tmsInvalidData, 130, 0},
      {16, tmsNoSignal, 130, 0, tmsNoSignal, 130, 0},  // no reading: untouched
      {16, tmsError, -31, 0, tmsInvalidData, -31, 0},
      {40, tmsUpdating, 25, 101, tmsInvalidData, 25, 101},
      {40, tmsLive, 200, 55, tmsInvalidData, 200, 55},
      {40, tmsLive, 200, 120, tmsInvalidData, 200, 120},
      {40, tmsLive, 25, 55, tmsLive, 25, 55},
      {48, tmsLive, 21, 0, tmsInvalidData, 21, 0},
      {64, tmsLive, 14.7, 0, tmsLive, 14.7, 0},  // pressure: its reading, kept
      {56, tmsLive, 12, 3, tmsLive, 12, 3},      // voltage likewise
      {36, tmsLive, 185, 0, tmsLive, 185, 0},    // and RTD: no temperature range of its own
      {64, tmsBatteryLow, 14.7, 0, tmsBatteryLow, 14.7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.port) << " " << int(c.state) << " " << c.t);
    TSondelSampleBufferMulti buf;
    SetRecord(buf.Channel(32), 5, c.port, c.state, c.t, c.rh);
    EXPECT_TRUE(buf.Validate());
    EXPECT_EQ(buf.Channel(32)->LEDstate, c.state2);
    EXPECT_EQ(buf.Channel(32)->Temperature, c.t2);
    EXPECT_EQ(buf.Channel(32)->relativeHumidity, c.rh2);
  }
}

// A collection made where a freed one stood starts with no serials; the
// buffer that filled the old one must enter its serials into the new one.
TEST(SampleBuffer, SerialsReachEveryNewCollection) {
  TSondelSampleBufferSingle buf;
  SetRecord(buf.Channel(1), 77, 16, tmsLive, 20);
  for (int round = 0; round < 3; ++round) {
    auto collection = std::make_unique<TSondelSampleListCollection>();
    TSondelSampleList* list = collection->FindOrAdd(200802291000);
    buf.AddToList(*collection, *list);
    EXPECT_EQ(collection->SerialList().IndexOfSerial(77), 0) << round;
    // Clearing the serial list and adding again must enter the serial once more.
    collection->SerialList().Clear();
    buf.AddToList(*collection, *list);
    EXPECT_EQ(collection->SerialList().IndexOfSerial(77), 0) << round;
  }
}

// CompareSerialText must order serials as their decimal text would. For 100 against 25, "1" comes
// before "2", so 100 sorts first, and each case is checked against QString too.
TEST(SerialText, OrdersLikeDecimalText) {
  const struct {
    int32_t a, b;
    int sign;
  } cases[] = {{100, 25, -1},
               {25, 100, 1},
               {10, 100, -1},
               {100, 10, 1},
               {2, 10, 1},
               {7, 7, 0},
               {0, 1, -1},
               {1999999999, 2, -1},
               {-5, 10, -1},
               {-5, -40, 1},
               {2147483647, 214748364, 1}};
  for (const auto& c : cases) {
    const int r = CompareSerialText(c.a, c.b);
    const int text = QString::number(c.a).compare(QString::number(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    EXPECT_EQ((text > 0) - (text < 0), c.sign) << c.a << " " << c.b;
  }
  // Every pair around the edges where the digit count changes.
  std::vector<int32_t> edges{0, 1, 2147483647, 2147483646};
  // Each power of ten from 10 to 1e9, less 1, plus 0, 1 and 3, where the digit count changes.
  for (int64_t p = 10; p <= 1000000000; p *= 10)
    for (int64_t d : {-1, 0, 1, 3}) edges.push_back(int32_t(p + d));
  for (int32_t a : edges)
    for (int32_t b : edges) {
      const int r = CompareSerialText(a, b);
      const int text = QString::number(a).compare(QString::number(b));
      ASSERT_EQ((r > 0) - (r < 0), (text > 0) - (text < 0)) << a << " " << b;
    }
}

// Keys sort as text, "100" before "25" before "7". Serial 0 and negative serials are left out, and
// of the two 25s channel 1's sample is kept.
TEST(SampleList, AddToCollectionKeepsFirstSampleAndTextOrder) {
  TSondelSampleListCollection col;
  TSondelSampleBufferSingle buf;
  SetRecord(buf.Channel(1), 25, 16, 1, 1);
  SetRecord(buf.Channel(2), 100, 16, 1, 2);
  SetRecord(buf.Channel(3), 7, 16, 1, 3);
  SetRecord(buf.Channel(4), 0, 16, 1, 4);   // empty
  SetRecord(buf.Channel(5), -3, 16, 1, 5);  // negative: ignored
  SetRecord(buf.Channel(6), 25, 16, 1, 6);  // duplicate: the lower channel wins
  const int index = col.Add(QStringLiteral("200802291005"), nullptr);
  ASSERT_EQ(index, 0);
  buf.AddToCollection(col, index);
  TSondelSampleList* list = col.GetList(0);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Key(0), "100");
  EXPECT_EQ(list->Key(1), "25");
  EXPECT_EQ(list->Key(2), "7");
  EXPECT_EQ(list->GetSample(list->IndexOf("25"))->THData.Temperature, 1);
  EXPECT_EQ(list->GetSample(3), nullptr);
  EXPECT_EQ(list->GetSample(-1), nullptr);
  EXPECT_EQ(list->GetSample(0)->CSData.magnitude, 0);
  ASSERT_EQ(col.SerialList().Count(), 3);
  EXPECT_EQ(col.SerialList().Strings(0), "100");
  EXPECT_EQ(col.SerialList().IndexOf("-3"), -1);
  EXPECT_EQ(col.SerialList().IndexOf("0"), -1);

  // A later scan into the same list keeps the samples already there.
  SetRecord(buf.Channel(1), 25, 16, 1, 99);
  SetRecord(buf.Channel(7), 3, 16, 1, 9);
  // Serial 25 is already in the list, so its temperature stays 1, not 99; the new serial 3 sorts
  // between "25" and "7".
  buf.AddToCollection(col, 0);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(list->GetSample(list->IndexOf("25"))->THData.Temperature, 1);
  EXPECT_EQ(list->Key(2), "3");
}

TEST(SampleList, CollectionKeysAreTimeOrdered) {
  TSondelSampleListCollection col;
  // The repeated key is added once, leaving 3 lists in time order.
  for (const char* k : {"200803010000", "200802291159", "200802291200", "200802291159"})
    col.Add(QString::fromLatin1(k), nullptr);
  // A key shorter than 12 characters or with a non-digit is refused with -1.
  EXPECT_EQ(col.Add(QStringLiteral("2008022912"), nullptr), -1);
  EXPECT_EQ(col.Add(QStringLiteral("20080229120x"), nullptr), -1);
  ASSERT_EQ(col.Count(), 3);
  EXPECT_EQ(col.Key(0), "200802291159");
  EXPECT_EQ(col.Key(2), "200803010000");
  int i = -1;
  EXPECT_TRUE(col.Find(QStringLiteral("200802291200"), i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(col.Find(QStringLiteral("200802291201"), i));
  EXPECT_EQ(col.GetList(3), nullptr);
  // MinuteKey drops the seconds: 9:07:59 gives minute 0907 of that day.
  EXPECT_EQ(TSondelSampleListCollection::MinuteKey(At(9, 7, 59)), 200802290907);
  // KeyText pads to 12 digits with leading zeros.
  EXPECT_EQ(TSondelSampleListCollection::KeyText(10101), "000000010101");
  // Fast path and index agree.
  TSondelSampleList* l = col.FindOrAdd(200802291030);
  EXPECT_EQ(col.GetList(col.IndexOf("200802291030")), l);
}

}  // namespace

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "desktop/data/datafilename.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatafetcher.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/data/rfprogress.h"
#include "desktop/data/samplebuffer.h"
#include "platform/datetimeformat.h"

namespace {

class RecordingNotifier : public TRfNotifier {
 public:
  QStringList messages;
  int waits = 0, depth = 0;
  void ShowMessage(const QString& text, TMsgIcon icon, int) override {
    messages << text + (icon == TMsgIcon::Error ? " [error]" : "");
  }
  void BeginWait() override { ++waits, ++depth; }
  void EndWait() override { --depth; }
};

class RecordingProgress : public TRfProgress {
 public:
  QStringList captions;
  int max = -1, position = -1;
  void SetCaption(const QString& text) override { captions << text; }
  void SetMin(int) override {}
  void SetMax(int v) override { max = v; }
  void SetPosition(int v) override { position = v; }
};

// Copies a prepared file into the temporary folder, as the service link does.
class FakeFetcher : public TRfDataFetcher {
 public:
  QString source, target;
  QStringList asked;
  void FetchDataFile(const QString& name, QString& local) override {
    asked << name;
    local = target;
    if (!source.isEmpty()) QFile::copy(source, target);
  }
  bool GetFileList(QStringList&) override { return false; }
};

class CollectorTest : public testing::Test {
 protected:
  TIsolatedEnvironment env;
  QTemporaryDir dir;
  RecordingNotifier notifier;
  TRfDataCollector c;

  void SetUp() override { SetNotifier(&notifier); }
  void TearDown() override { SetNotifier(nullptr); }

  QString Write(const QString& name, uint8_t layout, const QList<TRFScan>& scans) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(PutFile(path, FileBytes(layout, scans)));
    return path;
  }
  // "hh:nn" of every slot and whether it is a gap ("-").
  QStringList Walk() {
    QStringList seen;
    if (!c.First()) return seen;
    do {
      seen << FormatDateTime("hh:nn", c.SlotTime()) + (c.IsGap() ? "-" : "");
    } while (c.Next());
    return seen;
  }
};

TEST_F(CollectorTest, ScansOfTheSameMinuteShareOneList) {
  const QString a = Write("2008-Feb-29_RA.drc", 1, {Scan(At(10, 5, 10), {Ch(1, 100, 16, 20), Ch(2, 25, 16, 21)})});
  const QString b = Write("2008-Feb-29_RB.drc", 2, {Scan(At(10, 5, 50), {Ch(1, 7, 16, 22), Ch(5, 100, 16, 99)})});
  QStringList files{b, a};
  EXPECT_EQ(c.ReadFiles(files), 2);
  EXPECT_EQ(files.first(), a);  // the caller's list is sorted
  ASSERT_EQ(c.Collection()->Count(), 1);
  EXPECT_EQ(c.Collection()->Key(0), "200802291005");
  const TSondelSampleList* list = c.Collection()->GetList(0);
  EXPECT_EQ(list->ListTime, At(10, 5));
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Key(0), "100");
  EXPECT_EQ(list->GetSample(0)->THData.Temperature, 20);  // file read first wins
  EXPECT_EQ(c.Width(), 3);
  EXPECT_EQ(c.FirstTime(), At(10, 5));
  EXPECT_EQ(c.LastTime(), At(10, 5));
  ASSERT_EQ(c.TransmitterAttributes().Count(), 3);
  EXPECT_EQ(c.TransmitterAttributes().Strings(0), "100");
  EXPECT_EQ(c.TransmitterAttributes().Attributes(0)->Receiver, "RA");
  EXPECT_EQ(c.TransmitterAttributes().Attributes(0)->PortClass.Votes(), 2u);  // both scans vote
  EXPECT_EQ(notifier.waits, 2);
  EXPECT_EQ(notifier.depth, 0);
}

TEST_F(CollectorTest, WalkWithOneMinuteSteps) {
  Write(
      "d_R.drc", 1,
      {Scan(At(10, 0), {Ch(1, 1, 16, 20)}), Scan(At(10, 1), {Ch(1, 1, 16, 20)}), Scan(At(10, 3), {Ch(1, 1, 16, 20)})});
  c.ReadFile(dir.filePath("d_R.drc"));
  // Taken from the data, the window ends with the last scan, which is walked.
  EXPECT_EQ(Walk(), (QStringList{"10:00", "10:01", "10:02-", "10:03"}));
  // A gap slot offers the empty gap list, at the slot's time, and no valid sample.
  ASSERT_TRUE(c.First());
  ASSERT_TRUE(c.Next());
  ASSERT_TRUE(c.Next());
  EXPECT_EQ(c.CurrentList(), c.GapList());
  EXPECT_EQ(c.GapList()->ListTime, At(10, 2));
  EXPECT_FALSE(c.IsValid(0, 0));
}

TEST_F(CollectorTest, WindowsAndIntervals) {
  QList<TRFScan> scans;
  for (int m = 0; m <= 12; ++m) scans << Scan(At(10, m), {Ch(1, 1, 16, 20)});
  Write("d_R.drc", 1, scans);
  c.ReadFile(dir.filePath("d_R.drc"));
  c.SetInterval(5);
  c.SetWindowEnd(At(11, 0));
  EXPECT_EQ(Walk(), (QStringList{"10:00", "10:05", "10:10"}));  // ends with the data
  c.SetInterval(1);
  const QStringList minutes = Walk();
  EXPECT_EQ(minutes.size(), 60);
  EXPECT_EQ(minutes.last(), "10:59-");
  EXPECT_EQ(minutes[12], "10:12");
  EXPECT_EQ(minutes[13], "10:13-");

  // The same minute at both ends: nothing to walk.
  TRfDataCollector same;
  same.ReadFile(dir.filePath("d_R.drc"));
  same.SetWindowStart(At(10, 4));
  same.SetWindowEnd(At(10, 4));
  EXPECT_FALSE(same.First());

  // Start hour 0 keeps the first scan's hour; another hour moves the start.
  TRfDataCollector early;
  early.ReadFile(dir.filePath("d_R.drc"));
  early.SetStartMinute(58);
  early.SetStartHour(9);
  ASSERT_TRUE(early.First());
  EXPECT_EQ(early.SlotTime(), At(9, 58));
  EXPECT_TRUE(early.IsGap());
  EXPECT_TRUE(early.Next());
  EXPECT_TRUE(early.Next());
  EXPECT_EQ(early.SlotTime(), At(10, 0));
  EXPECT_FALSE(early.IsGap());
  TRfDataCollector kept;
  kept.ReadFile(dir.filePath("d_R.drc"));
  kept.SetStartHour(0);
  kept.SetStartMinute(7);
  ASSERT_TRUE(kept.First());
  EXPECT_EQ(kept.SlotTime(), At(10, 7));
  EXPECT_FALSE(kept.IsGap());
  EXPECT_EQ(kept.CurrentList()->ListTime, At(10, 7));

  // A window after the data.
  TRfDataCollector after;
  after.ReadFile(dir.filePath("d_R.drc"));
  after.SetWindowStart(At(12, 0));
  after.SetWindowEnd(At(13, 0));
  EXPECT_FALSE(after.First());
}

TEST_F(CollectorTest, ValidityOfSamples) {
  QList<TRFScan> scans;
  for (int m = 0; m < 100; ++m) {
    // Serial 9 reads type 16 in 90 scans and 48 in 10.
    const uint8_t port9 = m < 90 ? 16 : 48;
    scans << Scan(
        At(10, m % 60) + (m / 60) / 24.0,
        {Ch(1, 9, port9, 20), Ch(2, 16, 16, 20, 0, tmsLive, 0), Ch(3, 17, 16, 130), Ch(4, 597, 16, 20, 0, tmsNoSignal),
         Ch(5, 40, 40, 20, 50, tmsLive, 6), Ch(6, 41, 40, 20, 50, tmsLive, 8), Ch(7, 64, 64, 14, 0, tmsLive, 0),
         Ch(8, 18, 16, 20, 0, tmsNoSignal)});
  }
  Write("v_R.drc", 1, scans);
  ASSERT_EQ(c.ReadFile(dir.filePath("v_R.drc")), 100);
  c.SetWindowEnd(At(12, 0));  // past the last scan, so the walk delivers it
  EXPECT_EQ(c.TransmitterAttributes().Attributes(c.TransmitterAttributes().IndexOf("9"))->PortClass.MostFrequent(), 16);
  ASSERT_TRUE(c.First());
  const TSondelSampleList* list = c.CurrentList();
  auto idx = [&](const char* key) { return list->IndexOf(QString::fromLatin1(key)); };
  // channel selectors 0..6 for each serial
  const struct {
    const char* sn;
    bool valid[7];
  } cases[] = {
      {"9", {true, true, false, false, false, true, true}},
      {"16", {false, false, false, false, false, false, false}},  // size 0, tables ask 2
      {"17", {false, false, false, false, false, true, true}},    // 130: out of range, no reading
      {"597", {true, true, false, false, false, true, true}},     // live whatever its state
      {"40", {true, true, true, false, false, true, true}},
      {"41", {true, true, true, false, false, true, true}},       // second size table
      {"64", {false, false, false, false, false, true, true}},    // pressure: no range
      {"18", {false, false, false, false, false, false, false}},  // no reading
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sn);
    const int i = idx(k.sn);
    ASSERT_GE(i, 0);
    for (int ch = 0; ch < 7; ++ch) EXPECT_EQ(c.IsValid(i, ch), k.valid[ch]) << "channel " << ch;
  }
  const TSondelSample* s17 = list->GetSample(idx("17"));
  EXPECT_EQ(s17->THData.LEDstate, tmsInvalidData);
  EXPECT_EQ(s17->THData.Temperature, 130);  // kept, for whoever shows what was reported
  EXPECT_FALSE(c.HasExpectedSize(idx("16")));
  EXPECT_TRUE(c.HasLiveReading(idx("16")));
  EXPECT_FALSE(c.IsValid(list->Count(), 0));
  // The ten scans with type 48 are out of the vote.
  int invalid = 0;
  do {
    const int i = c.CurrentList()->IndexOf("9");
    if (i >= 0 && !c.HasDominantPort(i)) ++invalid;
  } while (c.Next());
  EXPECT_EQ(invalid, 10);
}

// Which channels of a reading are out of range, by sensor kind: a value
// out of its range is no reading of that channel, and a reading the file
// marks out of range (state 7) with no value out is none of any channel.
TEST(OutOfRange, ChannelsByKind) {
  const struct {
    const char* what;
    uint8_t port, state;
    double t, rh;
    bool inRange[3];  // csAny, csTemperature, csHumidity
    bool out[3];
  } cases[] = {
      {"red in range", 16, tmsLive, 20, 0, {true, true, false}, {false, false, false}},
      {"red too hot", 16, tmsLive, 200, 0, {false, false, false}, {true, true, false}},
      {"blue in range", 48, tmsLive, -40, 0, {true, true, false}, {false, false, false}},
      {"blue too warm", 48, tmsLive, 21, 0, {false, false, false}, {true, true, false}},
      {"T/H temperature out", 40, tmsLive, 200, 50, {true, false, true}, {false, true, false}},
      {"T/H humidity out", 40, tmsLive, 20, 120, {false, true, false}, {true, false, true}},
      {"T/H both out", 40, tmsLive, 200, 120, {false, false, false}, {true, true, true}},
      {"T/H marked out in the file", 40, tmsInvalidData, 0, 0, {false, false, false}, {true, true, true}},
      {"red marked out in the file", 16, tmsInvalidData, 0, 0, {false, false, false}, {true, true, false}},
      {"RTD", 36, tmsLive, 185, 0, {false, false, false}, {false, false, false}},
      {"RTD marked out in the file", 36, tmsInvalidData, 185, 0, {false, false, false}, {false, false, false}},
      {"pressure", 64, tmsLive, 14.7, 0, {false, false, false}, {false, false, false}},
      {"pressure marked out in the file", 64, tmsInvalidData, 14.7, 0, {false, false, false}, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSondelSampleBufferSingle buf;
    TTHData& d = *buf.Channel(1);
    d.serialNumber = 5;
    d.Port = c.port;
    d.LEDstate = c.state;
    d.size = 2;
    d.Temperature = c.t;
    d.relativeHumidity = c.rh;
    buf.Validate();
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_EQ(TRfDataCollector::InRange(d, ch), c.inRange[ch]) << "channel " << ch;
      EXPECT_EQ(TRfDataCollector::IsOutOfRange(d, ch), c.out[ch]) << "channel " << ch;
    }
  }
}

TEST(FuzzyValueByte, VotesAreCountedWithoutWrapping) {
  TFuzzyValueByte v(240);
  EXPECT_EQ(v.MostFrequent(), 0);
  v.AddVote(0x31);
  v.AddVote(0x22);
  EXPECT_EQ(v.MostFrequent(), 0x20);  // tie: the lower value
  for (int i = 0; i < 70000; ++i) v.AddVote(0x30);
  for (int i = 0; i < 65540; ++i) v.AddVote(0x10);
  EXPECT_EQ(v.MostFrequent(), 0x30);
  EXPECT_EQ(v.VotesFor(0x30), 70001u);
  EXPECT_EQ(v.Votes(), 135542u);
}

TEST_F(CollectorTest, FilesAreFoundByNameThenInTheDataPathThenFetched) {
  gSondelSettings->SetSessionDataPath(dir.path());
  gSondelSettings->SetServiceIP("192.0.2.7");
  Write("2008-02/2008-Feb-29_R12.drc", 1, {Scan(At(8, 0), {Ch(1, 1, 16, 20)})});
  QTemporaryDir tmp;
  FakeFetcher fetcher;
  fetcher.source = Write("elsewhere.drc", 2, {Scan(At(9, 0), {Ch(1, 2, 16, 20)})});
  fetcher.target = tmp.filePath("2008-Feb-28_R12.drc");
  c.SetFetcher(&fetcher);
  RecordingProgress progress;
  c.SetProgress(&progress);
  // Month folder name with "\" and another letter case; one name only the service has.
  const int scans = c.ReadFiles(QStringList{"2008-02\\2008-feb-29_r12.DRC", "2008-02\\2008-Feb-28_R12.drc"});
  EXPECT_EQ(scans, 2);
  EXPECT_EQ(fetcher.asked, QStringList{"2008-02\\2008-Feb-28_R12.drc"});
  EXPECT_EQ(progress.captions,
            (QStringList{"Copying data file 2008-Feb-28_R12.drc from 192.0.2.7",
                         "Reading data from 2008-Feb-28_R12.drc", "Reading data from 2008-feb-29_r12.DRC"}));
  EXPECT_EQ(progress.max, 1);
  EXPECT_EQ(progress.position, 1);
  EXPECT_EQ(c.Width(), 1);
  EXPECT_EQ(c.TransmitterAttributes().Attributes(0)->Receiver, "R12");
  ASSERT_TRUE(QFileInfo::exists(fetcher.target));
  {
    TRfDataCollector other;
    other.SetFetcher(&fetcher);
    fetcher.source.clear();  // the service has nothing: the name is skipped
    fetcher.target = tmp.filePath("gone.drc");
    EXPECT_EQ(other.ReadFiles(QStringList{"nowhere.drc"}), 0);
    EXPECT_EQ(other.TempFiles().Count(), 1);
  }
  EXPECT_TRUE(notifier.messages.isEmpty());
}

TEST_F(CollectorTest, DownloadsAreDeletedWithTheCollector) {
  QTemporaryDir tmp;
  FakeFetcher fetcher;
  fetcher.source = Write("src.drc", 1, {Scan(At(9, 0), {Ch(1, 2, 16, 20)})});
  fetcher.target = tmp.filePath("KVXdownload.drc");
  {
    TRfDataCollector col;
    col.SetFetcher(&fetcher);
    EXPECT_EQ(col.ReadFiles(QStringList{"remote\\x_R.drc"}), 1);
    EXPECT_TRUE(QFileInfo::exists(fetcher.target));
  }
  EXPECT_FALSE(QFileInfo::exists(fetcher.target));
}

TEST_F(CollectorTest, EmptyUnreadableAndMissingFiles) {
  EXPECT_TRUE(PutFile(dir.filePath("a_empty.drc"), QByteArray()));
  Write("b_bad.drc", 7, {Scan(At(9, 0), {Ch(1, 2, 16, 20)})});  // layout 7
  Write("c_ok.drc", 1, {Scan(At(9, 0), {Ch(1, 2, 16, 20)})});
  EXPECT_EQ(c.ReadFiles(QStringList{dir.filePath("c_ok.drc"), dir.filePath("b_bad.drc"), dir.filePath("a_empty.drc"),
                                    dir.filePath("missing.drc")}),
            1);
  EXPECT_EQ(notifier.messages, QStringList{"No data in stream file. [error]"});
  EXPECT_EQ(c.Collection()->Count(), 1);
  EXPECT_THROW(c.ReadFile(dir.filePath("missing.drc")), EFOpenError);
  // No data at all: nothing to walk, and nothing fails.
  TRfDataCollector none;
  EXPECT_FALSE(none.First());
  EXPECT_FALSE(none.Last());
  EXPECT_TRUE(none.IsAtLast());
  EXPECT_NE(none.CurrentList(), nullptr);
  EXPECT_FALSE(none.IsValid(0, 0));
  none.Next();
}

// The one rule of the collector, the report's receiver list, the archive
// and the data page; names without "_" are where they could part.
TEST(CollectorNames, ReceiverFromFileName) {
  const struct {
    const char *path, *receiver;
  } cases[] = {
      {"C:\\data\\2008-02\\2008-Feb-29_R12.drc", "R12"},
      {"/data/2008-Feb-29_Lab_1.drc", "Lab_1"},
      {"2008-mar-07_12_R.drc", "12_R"},
      {"2008-Feb-29_R12", ""},
      {"plain.drc", "plain"},
      {"dir_x/plain.drc", "plain"},
      {"a.b_c.drc", "c"},
      {"x_abcdefghijklmnopqrstuvwxyz0123.drc", "abcdefghijklmnopqrstuvwxyz0123"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(ReceiverFromFileName(QString::fromLatin1(k.path)), QString::fromLatin1(k.receiver)) << k.path;
}

}  // namespace

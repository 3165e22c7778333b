// The collector keeps where each accepted scan lies and reads a minute's
// samples again when the walk reaches it; files are checked on several
// threads. These tests hold that to the plain sequential reading.

#include <new>
#include <stdexcept>
#include <vector>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfnotifier.h"
#include "platform/datetimeformat.h"

namespace {

class QuietNotifier : public TRfNotifier {
 public:
  QStringList messages;
  void ShowMessage(const QString& text, TMsgIcon, int) override { messages << text; }
};

// Everything a walk shows: slot, gap, and per sample serial, state,
// temperature and whether it is valid; then width, serials and votes.
QStringList Picture(TRfDataCollector& c) {
  QStringList out;
  if (c.First()) {
    do {
      QString line = FormatDateTime("dd hh:nn", c.SlotTime()) + (c.IsGap() ? " gap" : "");
      const TSondelSampleList* list = c.CurrentList();
      for (int i = 0; i < list->Count(); ++i) {
        const TTHData& d = list->GetSample(i)->THData;
        line += QStringLiteral(" %1/%2/%3/%4")
                    .arg(d.serialNumber)
                    .arg(d.LEDstate)
                    .arg(d.Temperature)
                    .arg(c.IsValid(i, csAny) ? "v" : "-");
      }
      out << line;
    } while (c.Next());
  }
  out << QStringLiteral("width %1").arg(c.Width());
  QStringList serials;
  for (int i = 0; i < c.Collection()->SerialList().Count(); ++i) serials << c.Collection()->SerialList().Strings(i);
  out << "serials " + serials.join(',');
  for (int i = 0; i < c.TransmitterAttributes().Count(); ++i) {
    const TTransmitterAttributes* a = c.TransmitterAttributes().Attributes(i);
    out << QStringLiteral("%1 %2 votes %3 class %4")
               .arg(a->Serial, a->Receiver)
               .arg(a->PortClass.Votes())
               .arg(a->PortClass.MostFrequent());
  }
  return out;
}

class CollectorStorage : public testing::Test {
 protected:
  TIsolatedEnvironment env;
  QTemporaryDir dir;
  QuietNotifier notifier;
  QStringList files;

  void SetUp() override {
    SetNotifier(&notifier);
    // Twelve receivers' files over two days: overlapping minutes, a serial
    // heard by two receivers, a type that changes, scans out of order.
    for (int r = 0; r < 12; ++r) {
      QList<TRFScan> scans;
      for (int m = 0; m < 40; ++m) {
        const int minute = (m * 7 + r) % 40;  // not in time order
        const uint8_t port = (m % 9 == 0) ? 48 : 16;
        scans << Scan(At(10, minute, r), {Ch(1, 100 + r, port, 20 + m % 5), Ch(2, 7, 40, 21, 55, tmsLive, 6),
                                          Ch(3, 100 + (r + 1) % 12, 16, 130), Ch(4, -5, 16, 1)});
      }
      const QString name = QStringLiteral("2008-Feb-%1_R%2.drc").arg(28 + r % 2).arg(r, 2, 10, QLatin1Char('0'));
      EXPECT_TRUE(PutFile(dir.filePath(name), FileBytes(r % 3 == 0 ? 1 : 2, scans)));
      files << dir.filePath(name);
    }
    // A file without a header, read with the layout of the file before it,
    // one empty file, and one with a damaged scan in the middle.
    QByteArray noHeader;
    TRFDataEncoder enc(2);
    noHeader += enc.Scan(Scan(At(10, 3, 30), {Ch(9, 900, 16, 25)}));
    EXPECT_TRUE(PutFile(dir.filePath("2008-Feb-29_R99.drc"), noHeader));
    files << dir.filePath("2008-Feb-29_R99.drc");
    EXPECT_TRUE(PutFile(dir.filePath("2008-Feb-29_R98.drc"), QByteArray()));
    files << dir.filePath("2008-Feb-29_R98.drc");
    QByteArray lost = enc.Scan(Scan(At(10, 2), {Ch(1, 800, 16, 23)}));
    lost[0] = char(0x7f);  // the scan kind's tag: a format error, found again after it
    const QByteArray damaged =
        FileBytes(2, {Scan(At(10, 1), {Ch(1, 800, 16, 22)})}) + lost + enc.Scan(Scan(At(10, 4), {Ch(1, 800, 16, 24)}));
    EXPECT_TRUE(PutFile(dir.filePath("2008-Feb-29_R97.drc"), damaged));
    files << dir.filePath("2008-Feb-29_R97.drc");
  }
  void TearDown() override { SetNotifier(nullptr); }
};

TEST_F(CollectorStorage, ReadingOnAllCoresGivesTheSequentialResult) {
  TRfDataCollector together;
  const int scans = together.ReadFiles(files);

  TRfDataCollector oneByOne;
  QStringList sorted = files;
  sorted.sort(Qt::CaseInsensitive);
  int single = 0;
  for (const QString& f : sorted) single += oneByOne.ReadFile(f);
  EXPECT_EQ(scans, single);
  EXPECT_EQ(notifier.messages, (QStringList{"No data in stream file.", "No data in stream file."}));

  // ReadFile leaves the width of the last file's layout; ReadFiles counts.
  const QStringList expected = Picture(oneByOne);
  const QStringList got = Picture(together);
  ASSERT_EQ(got.size(), expected.size());
  for (int i = 0; i < got.size(); ++i)
    if (!got[i].startsWith("width")) {
      EXPECT_EQ(got[i], expected[i]) << i;
    }
  // Six receivers a day: their twelve serials, serial 7 and one more file's.
  EXPECT_TRUE(got.contains("width 14"));
  // The headerless file was read as 32 channels (the layout before it), the
  // damaged one lost only its damaged scan.
  EXPECT_TRUE(got.join('\n').contains(" 900/1/25/v"));
  EXPECT_EQ(got.join('\n').count(QStringLiteral(" 800/")), 2);
  // A walk may be repeated; it reads the same samples again.
  EXPECT_EQ(Picture(together), got);
}

TEST_F(CollectorStorage, EveryFileIsShownToTheObserverInReadingOrder) {
  TRfDataCollector c;
  QStringList seen;
  qint64 bytes = 0;
  c.SetFileObserver([&](const TFileReading& r) {
    seen << QFileInfo(r.path).fileName();
    bytes += r.bytes.size();
  });
  c.ReadFiles(files);
  QStringList names;
  for (const QString& f : files) names << QFileInfo(f).fileName();
  names.sort(Qt::CaseInsensitive);
  EXPECT_EQ(seen, names);
  qint64 onDisk = 0;
  for (const QString& f : files) onDisk += QFileInfo(f).size();
  EXPECT_EQ(bytes, onDisk);
}

TEST_F(CollectorStorage, AFileChangedAfterReadingGivesNoUncheckedSamples) {
  TRfDataCollector c;
  const QString path = dir.filePath("2008-Feb-28_R00.drc");
  ASSERT_GT(c.ReadFile(path), 0);
  // Same length, other readings: the scans no longer match what was checked.
  QList<TRFScan> other;
  for (int m = 0; m < 40; ++m)
    other << Scan(At(10, m),
                  {Ch(1, 100, 16, 30), Ch(2, 7, 40, 31, 56, tmsLive, 6), Ch(3, 101, 16, 131), Ch(4, -5, 16, 2)});
  EXPECT_TRUE(PutFile(path, FileBytes(1, other)));
  ASSERT_TRUE(c.First());
  int samples = 0;
  do samples += c.CurrentList()->Count();
  while (c.Next());
  EXPECT_EQ(samples, 0);
  // Removed altogether: the walk still runs, with empty minutes.
  QFile::remove(path);
  TRfDataCollector gone;
  gone.ReadFile(dir.filePath("2008-Feb-28_R02.drc"));
  QFile::remove(dir.filePath("2008-Feb-28_R02.drc"));
  ASSERT_TRUE(gone.First());
  EXPECT_EQ(gone.CurrentList()->Count(), 0);
}

// Files read one after another, each later one holding earlier minutes
// too: whatever was read first keeps its minute, and the walk goes in time.
TEST_F(CollectorStorage, FilesReadLaterMergeInBehindTheMinutesReadBefore) {
  struct TFile {
    const char* name;
    std::vector<int> minutes;  // in the file's order
  };
  const TFile written[] = {
      {"2008-Feb-29_R51.drc", {5, 6}},
      {"2008-Feb-29_R52.drc", {5, 3}},  // out of order within the file
      {"2008-Feb-29_R53.drc", {3, 4, 5, 6, 2}},
  };
  QStringList paths;
  for (size_t f = 0; f < std::size(written); ++f) {
    QList<TRFScan> scans;
    for (int m : written[f].minutes) scans << Scan(At(11, m), {Ch(1, 50, 16, double(f + 1))});
    paths << dir.filePath(written[f].name);
    EXPECT_TRUE(PutFile(paths.last(), FileBytes(1, scans)));
  }
  const QStringList expected = {"29 11:02 50/1/3/v", "29 11:03 50/1/2/v", "29 11:04 50/1/3/v", "29 11:05 50/1/1/v",
                                "29 11:06 50/1/1/v"};
  TRfDataCollector oneByOne;  // every file published before the next comes
  for (const QString& p : paths) oneByOne.ReadFile(p);
  TRfDataCollector thenTwo;
  thenTwo.ReadFile(paths[0]);
  QStringList rest = paths.mid(1);
  thenTwo.ReadFiles(rest);
  for (TRfDataCollector* c : {&oneByOne, &thenTwo}) {
    EXPECT_EQ(Picture(*c).mid(0, 5), expected);
  }
}

}  // namespace

// A forward walk has the next minutes built on another thread; whatever
// order the minutes are asked in, each list is the one of its minute.
TEST(CollectorReadAhead, EveryOrderOfAskingGivesTheSameLists) {
  TIsolatedEnvironment env;
  QTemporaryDir dir;
  QStringList paths;
  for (int r = 0; r < 3; ++r) {
    QList<TRFScan> scans;
    for (int m = 0; m < 600; ++m)
      scans << Scan(At(m / 60, m % 60, r), {Ch(1, 10 + r, 16, m * 0.01 + r), Ch(2, 20 + r, 16, -m * 0.01)});
    paths << dir.filePath(QStringLiteral("2008-Feb-29_R%1.drc").arg(r));
    EXPECT_TRUE(PutFile(paths.back(), FileBytes(2, scans)));
  }
  TRfDataCollector c;
  ASSERT_EQ(c.ReadFiles(paths), 1800);
  c.Collection()->SetReadAhead(true);
  const TSondelSampleListCollection& minutes = *c.Collection();
  ASSERT_EQ(minutes.Count(), 600);
  auto picture = [&](int i) {
    const TSondelSampleList* list = minutes.GetList(i);
    QString line = FormatDateTime("hh:nn", list->ListTime);
    for (int k = 0; k < list->Count(); ++k)
      line += QStringLiteral(" %1/%2")
                  .arg(list->GetSample(k)->THData.serialNumber)
                  .arg(list->GetSample(k)->THData.Temperature);
    return line;
  };
  QStringList backward(600);
  for (int i = 599; i >= 0; --i) backward[i] = picture(i);  // never reads ahead
  EXPECT_EQ(backward[0].toStdString(), "00:00 10/0 11/1 12/2 20/0 21/0 22/0");
  QStringList forward;
  for (int i = 0; i < 600; ++i) forward << picture(i);
  EXPECT_EQ(forward, backward);
  // Forward with jumps back and repeats, across the batches built ahead.
  for (int start : {0, 30, 5, 200, 150, 590}) {
    for (int i = start; i < std::min(600, start + 150); ++i) {
      ASSERT_EQ(picture(i), backward[i]) << i;
      if (i % 17 == 0) {
        ASSERT_EQ(picture(i), backward[i]) << i;
      }
    }
  }
}

// A file read in the middle of a walk with read-ahead cuts short the lists
// being built ahead: the walk after it sees the new file's samples in every
// minute, none built from the scans as they were before.
TEST(CollectorReadAhead, FileReadMidWalkReplacesTheListsBuiltAhead) {
  TIsolatedEnvironment env;
  QTemporaryDir dir;
  auto day = [&](int r) {
    QList<TRFScan> scans;
    for (int m = 0; m < 1440; ++m) scans << Scan(At(m / 60, m % 60, r), {Ch(1, 10 + r, 16, m * 0.01 + r)});
    const QString path = dir.filePath(QStringLiteral("2008-Feb-29_R%1.drc").arg(r));
    EXPECT_TRUE(PutFile(path, FileBytes(2, scans)));
    return path;
  };
  TRfDataCollector c;
  ASSERT_EQ(c.ReadFile(day(0)), 1440);
  TReadAheadScope readAhead(*c.Collection());
  ASSERT_TRUE(c.First());
  for (int i = 0; i < 700; ++i) ASSERT_TRUE(c.Next());  // batches are being built ahead
  ASSERT_EQ(c.ReadFile(day(1)), 1440);
  // On from where the walk was: the minutes just built ahead.
  for (int i = 701; i < 1440; ++i) ASSERT_EQ(c.Collection()->GetList(i)->Count(), 2) << i;
  int minutes = 0;
  ASSERT_TRUE(c.First());
  do {
    const TSondelSampleList* list = c.CurrentList();
    ASSERT_EQ(list->Count(), 2) << minutes;
    EXPECT_EQ(list->GetSample(0)->THData.serialNumber, 10);
    EXPECT_EQ(list->GetSample(1)->THData.serialNumber, 11);
    EXPECT_DOUBLE_EQ(list->GetSample(1)->THData.Temperature, minutes * 0.01 + 1) << minutes;
    ++minutes;
  } while (c.Next());
  EXPECT_EQ(minutes, 1440);
}

namespace {
// A source whose reader ahead fails on some minutes (as with bad_alloc); the
// walk's own reader fails on one of them too.
class TFailingSource final : public TSampleListSource {
 public:
  int failAhead = -1, failHere = -1;
  void FillList(uint32_t first, uint32_t, TSondelSampleList& list) override {
    if (int(first) == failHere) throw std::runtime_error("cannot read minute");
    Fill(first, list);
  }
  bool CanFillAhead() const override { return true; }
  void FillListAhead(uint32_t first, uint32_t, TSondelSampleList& list) override {
    if (int(first) % 100 == failAhead) throw std::bad_alloc();
    Fill(first, list);
  }
  static void Fill(uint32_t first, TSondelSampleList& list) {
    TTHData rec{};
    rec.serialNumber = int32_t(first) + 1;
    list.Add(rec);
  }
};
}  // namespace

// What throws on the read-ahead thread stays there: the walk builds those
// lists itself, and meets an error of its own reader as an exception.
TEST(CollectorReadAhead, AFailingBuildAheadLeavesTheListToTheWalk) {
  TFailingSource source;
  source.failAhead = 7;
  source.failHere = 407;
  TSondelSampleListCollection minutes;
  std::vector<TSondelSampleListCollection::TScanMinute> scanMinutes;
  for (uint32_t m = 0; m < 600; ++m) scanMinutes.push_back({200802290000 + m / 60 * 100 + m % 60, m / 1440.0, m, 1});
  minutes.SetScanMinutes(scanMinutes, &source);
  minutes.SetReadAhead(true);
  for (int i = 0; i < 600; ++i) {
    if (i == 407) {
      EXPECT_THROW(minutes.GetList(i), std::runtime_error);
      continue;
    }
    const TSondelSampleList* list = minutes.GetList(i);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1) << i;
    EXPECT_EQ(list->GetSample(0)->THData.serialNumber, i + 1);
  }
  minutes.StopReadAhead();
}

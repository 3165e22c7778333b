// Layout of the monthly report: pages, sections, day columns, sign-off block,
// and the report read from real data files.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/datafixtures.h"
#include "desktop/reports/datafiledigest.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/samplelist.h"
#include "tests/support/isolatedenvironment.h"
#include "platform/daynumber.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/rfdatareporter.h"
#include "desktop/reports/statsjson.h"

namespace {

// A zero-initialised red-sensor sample with LED state 1 and the given name, serial and
// temperature.
TSondelSample Red(const QByteArray& name, int serial, double t) {
  TSondelSample s{};
  s.THData.SetName(name);
  s.THData.serialNumber = serial;
  s.THData.Port = kPortRed;
  s.THData.LEDstate = 1;
  s.THData.Temperature = t;
  return s;
}

// A report of sections "S00".."Snn" with one reading on day 2.
std::unique_ptr<TRfMonthlyStats> ReportWithSections(int sections, int year = 2008, int month = 3) {
  // Section i is named S and i padded to two digits (i = 3 gives S03), with serial 100 + i and 20
  // + i degrees, all on day 2 of receiver R1. The fixed GeneratedAt makes the footer text
  // checkable, and Generate(true) is the forced run, as NothingReadNothingDrawn shows.
  auto r = std::make_unique<TRfMonthlyStats>();
  r->Year = year;
  r->Month = month;
  r->GeneratedAt = EncodeDateTime(2008, 4, 1, 9, 30, 0, 0);
  r->Stats->Metric = true;
  for (int i = 0; i < sections; ++i)
    r->Stats->AddSample(2, "R1", Red(QByteArray("S") + QByteArray::number(i).rightJustified(2, '0'), 100 + i, 20 + i));
  r->Generate(true);
  return r;
}

// Every text of the page whose text matches exactly, in the order Texts() gives them.
QList<const TReportText*> TextsNamed(const TReportPage& page, const QString& text) {
  QList<const TReportText*> out;
  for (const auto* t : page.Texts())
    if (t->Text == text) out.append(t);
  return out;
}

// The cast runs only after the kind matches, so kind must name a line kind for the cast to be
// valid.
QList<const TReportLine*> Lines(const TReportPage& page, TReportControlKind kind, TReportColor color) {
  QList<const TReportLine*> out;
  for (const auto& c : page.Controls())
    if (c->Kind == kind && static_cast<const TReportLine*>(c.get())->Color == color)
      out.append(static_cast<const TReportLine*>(c.get()));
  return out;
}

// The section shading: the rectangles at the back of the page (the title
// bands lie over the rules, further up the drawing order).
QList<const TReportRectangle*> Rects(const TReportPage& page) {
  // Collects the leading run of rectangles and stops at the first other control, so rectangles
  // placed later in the drawing order are not counted.
  QList<const TReportRectangle*> out;
  for (const auto& c : page.Controls()) {
    if (c->Kind != TReportControlKind::rcRectangle) break;
    out.append(static_cast<const TReportRectangle*>(c.get()));
  }
  return out;
}

}  // namespace

TEST(MonthlyReport, RowsAndFileNames) {
  TRfMonthlyStats r;
  // The row labels in order; the number after each is the FormatValue index, as
  // ReadsEveryDayOfEveryReceiver shows: 2 gives High and 4 gives Ave.
  EXPECT_EQ(r.Rows, QStringList({"Ave=4", "High=2", "Low=3", "Stdv=5", "Count=1"}));
  // File names use a backslash, a yyyy-mm folder, a lower-case month abbreviation and a two-digit
  // day; 29 February 2008 is a valid day.
  EXPECT_EQ(TRfDataReporter::DataFileName(2008, 2, 29, "R12"), "2008-02\\2008-feb-29_R12.drc");
  EXPECT_EQ(TRfDataReporter::DataFileName(2008, 3, 7, "R12"), "2008-03\\2008-mar-07_R12.drc");
  EXPECT_EQ(TRfDataReporter::DataFileName(2007, 12, 31, "A"), "2007-12\\2007-dec-31_A.drc");
}

TEST(MonthlyReport, PaginationOfSixteenAndSeventeenSections) {
  struct Case {
    int sections;
    int pages;
    QList<int> perPage;
  };
  // Eight sections fit a page: 16 fill two pages, and 17 spill one onto a third.
  for (const Case& c : {Case{16, 2, {8, 8}}, Case{17, 3, {8, 8, 1}}, Case{8, 1, {8}}, Case{1, 1, {1}}}) {
    auto r = ReportWithSections(c.sections);
    const auto pages = r->Project()->PageSequence();
    ASSERT_EQ(pages.size(), c.pages) << c.sections;
    EXPECT_EQ(r->Project()->PageCount(), c.pages) << "no page beyond the chain";
    for (int p = 0; p < pages.size(); ++p) {
      const auto& page = *pages[p];
      EXPECT_EQ(page.Name, QStringLiteral("Page%1").arg(p + 1));
      EXPECT_EQ(page.Orientation, TPageOrientation::poLandscape);
      const QString pageText = QStringLiteral("Page %1 of %2").arg(p + 1).arg(c.pages);
      const auto marks = TextsNamed(page, pageText);
      ASSERT_EQ(marks.size(), 2) << pageText;
      // Each page carries its page mark twice, at the top (0.2) and at the bottom (8.2).
      EXPECT_DOUBLE_EQ(marks[0]->Top, 0.2);
      EXPECT_DOUBLE_EQ(marks[1]->Top, 8.2);
      int titles = 0;
      // Section titles are the texts starting with S and holding (S/N:, counted per page.
      for (const auto* t : page.Texts()) titles += t->Text.startsWith("S") && t->Text.contains("(S/N:");
      EXPECT_EQ(titles, c.perPage[p]) << c.sections << " page " << p;
    }
  }
}

TEST(MonthlyReport, EvenSectionsAreShadedAcrossPages) {
  auto r = ReportWithSections(17);
  const auto pages = r->Project()->PageSequence();
  const double h = DefaultTextMeasurer().TextHeight(kDefaultFontSize);
  // s is the height of one section band: five steps of 0.1 plus 0.03 plus one text line of the
  // default font.
  const double s = 5 * 0.1 + 0.03 + h;
  // Page 1: sections 0..7, shaded 0, 2, 4, 6. Page 2 starts with section 8 (shaded).
  for (int p = 0; p < 3; ++p) {
    auto rects = Rects(*pages[p]);
    std::sort(rects.begin(), rects.end(), [](auto* a, auto* b) { return a->Top < b->Top; });
    const int expected = p < 2 ? 4 : 1;
    ASSERT_EQ(rects.size(), expected) << p;
    for (int k = 0; k < rects.size(); ++k) {
      // Every other section is shaded, so the kth band lies 2k sections below the first at 1.2;
      // with 17 sections pages 1 and 2 have four bands (sections 0 to 6 and 8 to 14) and page 3
      // one, for section 16.
      EXPECT_NEAR(rects[k]->Top, 1.2 + 2 * k * s, 1e-9);
      EXPECT_EQ(rects[k]->FillColor, 0xEFEFEFu);
      EXPECT_NEAR(rects[k]->Height, s, 1e-9);
    }
    // Shading stays behind everything: the rectangles come first.
    for (int k = 0; k < rects.size(); ++k)
      EXPECT_EQ(pages[p]->Controls()[size_t(k)]->Kind, TReportControlKind::rcRectangle);
  }
}

TEST(MonthlyReport, DayColumnsFollowTheMonth) {
  struct Case {
    int year, month, days;
    const char* heading;
  };
  for (const Case& c : {Case{2009, 2, 28, "February 2009"}, Case{2008, 2, 29, "February 2008"},
                        Case{2008, 4, 30, "April 2008"}, Case{2008, 3, 31, "March 2008"}}) {
    auto r = ReportWithSections(3, c.year, c.month);
    const auto& page = *r->Project()->PageSequence().front();
    // One grey vertical rule per day: 28, 29, 30 or 31.
    EXPECT_EQ(Lines(page, TReportControlKind::rcVLine, clGrey).size(), c.days) << c.heading;
    ASSERT_EQ(TextsNamed(page, "Total").size(), 1);
    // Day columns are 0.3 wide starting at 0.95, so for 28 days Total's left is 0.95 + 8.4 + 0.05
    // = 9.4.
    EXPECT_NEAR(TextsNamed(page, "Total")[0]->Left, 0.95 + 0.3 * c.days + 0.05, 1e-9);
    EXPECT_EQ(TextsNamed(page, QString::number(c.days)).size(), 1) << c.heading;
    // No day number beyond the month, for example no 30 in February 2008.
    EXPECT_EQ(TextsNamed(page, QString::number(c.days + 1)).size(), 0) << c.heading;
    EXPECT_EQ(TextsNamed(page, c.heading).size(), 1);
    // The table is as wide as the days plus the total column.
    const auto closing = Lines(page, TReportControlKind::rcHLine, clBlack);
    ASSERT_FALSE(closing.isEmpty());
    // For 31 days the closing rule is 32 * 0.3 + 0.95 = 10.55 wide.
    EXPECT_NEAR(closing[0]->Width, (c.days + 1) * 0.3 + 0.95, 1e-9);
  }
}

TEST(MonthlyReport, CellsOnlyForDaysWithReadings) {
  auto r = std::make_unique<TRfMonthlyStats>();
  r->Year = 2008;
  r->Month = 3;
  for (double v : {20.0, 22.0, 24.0}) r->Stats->AddSample(7, "R1", Red("Fridge", 1, v));
  r->Generate(true);
  const auto& page = *r->Project()->PageSequence().front();
  // Day 7's cells sit at 0.95 + 0.3 * 6 = 2.75, and the total column, after all 31 March days, at
  // 10.25.
  const double day7 = 0.95 + 0.3 * 6, total = 0.95 + 0.3 * 31;
  QStringList atDay7, atTotal;
  int otherCells = 0;
  for (const auto* t : page.Texts()) {
    // Only value cells count: font size 6, right-justified and below the table top at 1.2.
    if (t->FontSize != 6 || t->FontJustify != TFontJustify::pjRight || t->Top < 1.2) continue;
    if (qAbs(t->Left - day7) < 1e-9)
      atDay7 << t->Text;
    else if (qAbs(t->Left - total) < 1e-9)
      atTotal << t->Text;
    else if (t->Left > 0.9 && t->Top < 2.0)
      ++otherCells;
  }
  // Values in Rows order for 20, 22 and 24: Ave 22, High 24, Low 20, Stdv sqrt(8/3) = 1.63 padded
  // to five characters, Count 3. With one day of data the total column shows the same.
  const QStringList expected = {"22.00", "24.00", "20.00", " 1.63", "3"};
  EXPECT_EQ(atDay7, expected);
  EXPECT_EQ(atTotal, expected);
  // Any other value cell in the first section's band (Top < 2.0) would mean a day without readings
  // got a cell.
  EXPECT_EQ(otherCells, 0);
  // Row labels of the section.
  for (const char* label : {"Ave", "High", "Low", "Stdv", "Count"})
    EXPECT_EQ(TextsNamed(page, label).size(), 1) << label;
}

TEST(MonthlyReport, SignOffBlockHangsBelowTheTable) {
  auto r = ReportWithSections(2);
  const auto& page = *r->Project()->PageSequence().front();
  const auto closing = Lines(page, TReportControlKind::rcHLine, clBlack);
  const auto reviewed = TextsNamed(page, "Reviewed by:");
  ASSERT_EQ(reviewed.size(), 1);
  // The closing rule is the one 3 points wide.
  double closingTop = -1;
  // Of the black horizontal rules, the closing one is told apart by its width of 3.
  for (const auto* l : closing)
    if (l->LineWidth == 3.0) closingTop = l->Top;
  // The sign-off block hangs 0.1 below the closing rule.
  EXPECT_NEAR(reviewed[0]->Top, closingTop + 0.1, 1e-9);
  // Five entry lines, each with a Sensor ID/sn: and a Resolution: label.
  EXPECT_EQ(TextsNamed(page, "Sensor ID/sn:").size(), 5);
  EXPECT_EQ(TextsNamed(page, "Resolution:").size(), 5);
  EXPECT_EQ(TextsNamed(page, "Report Generated: 2008-Apr-01 09:30").size(), 1);
  // Entry lines step down by text height + 0.11.
  const auto entries = TextsNamed(page, "Sensor ID/sn:");
  const double h6 = DefaultTextMeasurer().TextHeight(6);
  for (int i = 1; i < entries.size(); ++i) EXPECT_NEAR(entries[i]->Top - entries[i - 1]->Top, h6 + 0.11, 1e-9);
  // The whole block stays above the footer.
  EXPECT_LT(entries.back()->Top + h6, 8.2);
}

// Without data and without forcing, the executor is never called and no project is kept; the
// forced run executes one page with no controls.
TEST(MonthlyReport, NothingReadNothingDrawn) {
  TRfMonthlyStats r;
  r.Year = 2008;
  r.Month = 3;
  bool executed = false;
  r.Executor = [&](const TReportProject&) { executed = true; };
  r.Generate(false);
  EXPECT_FALSE(executed);
  EXPECT_EQ(r.Project(), nullptr);
  r.Generate(true);  // forced: the empty first page is run
  EXPECT_TRUE(executed);
  ASSERT_NE(r.Project(), nullptr);
  EXPECT_EQ(r.Project()->PageCount(), 1);
  EXPECT_TRUE(r.Project()->PageSequence().front()->Controls().empty());
}

TEST(MonthlyReport, ReadsEveryDayOfEveryReceiver) {
  TIsolatedEnvironment settings;
  const QString data = settings.Path("data");
  gSondelSettings->SetSessionDataPath(data);
  gSondelSettings->SetMetric(true);
  // R1 and R2 both hear transmitter 500; R1 also has 501 on 29 February.
  auto fill = [](const QByteArray& name, int serial, double t) {
    return [=](int i, TRFScan& s) { s.Channels = {Channel(1, name, serial, kPortRed, t + i)}; };
  };
  // R1 has files for 1 and 29 February and R2 one for 1 February; transmitter 500 is named Fridge
  // on both receivers.
  ASSERT_TRUE(WriteFixture(data + "/2008-02/2008-feb-01_R1.drc", EncodeDateTime(2008, 2, 1, 10, 0, 0, 0), 3, 1,
                           fill("Fridge", 500, 20)));
  ASSERT_TRUE(WriteFixture(
      data + "/2008-02/2008-feb-29_R1.drc", EncodeDateTime(2008, 2, 29, 10, 0, 0, 0), 2, 1, [](int i, TRFScan& s) {
        s.Channels = {Channel(1, "Fridge", 500, kPortRed, 30), Channel(2, "", 501, kPortRed, 1 + i)};
      }));
  ASSERT_TRUE(WriteFixture(data + "/2008-02/2008-feb-01_R2.drc", EncodeDateTime(2008, 2, 1, 11, 0, 0, 0), 1, 1,
                           fill("Fridge", 500, 40)));

  TRfMonthlyStats r;
  r.Year = 2008;
  r.Month = 2;
  r.AddReceiver("R1");
  // AddReceiver lists one file name per day of the month, 29 for February 2008, although only two
  // R1 files exist.
  EXPECT_EQ(r.Files.size(), 29);
  EXPECT_TRUE(r.Files.contains("2008-02\\2008-feb-29_R1.drc"));
  r.AddReceiver("R2");
  // RecordCount matches the scans written: 3 + 2 on R1 and 1 on R2.
  EXPECT_EQ(r.RecordCount, 6);
  r.Generate(false);
  ASSERT_NE(r.Project(), nullptr);

  ASSERT_EQ(r.Stats->SectionCount(), 2);
  // Unnamed 501 is keyed by its serial and comes before Fridge.
  EXPECT_EQ(r.Stats->SectionKey(0), "501R");
  EXPECT_EQ(r.Stats->SectionKey(1), "FridgeR");
  // Heard by both receivers: one section, titled by the last sample added
  // (the 29th, first seen on R1).
  EXPECT_TRUE(r.Stats->SectionTitle(1).contains("on receiver ID: R1")) << r.Stats->SectionTitle(1).toStdString();
  // Day 1 of Fridge merges both receivers: 20, 21 and 22 from R1 and 40 from R2, so Count 4 and
  // High (index 2) 40.00; day 0 is the whole month, 4 + 2 readings.
  EXPECT_EQ(r.Stats->StatsFor(1, 1)->Count, 4);
  EXPECT_EQ(r.Stats->StatsFor(1, 1)->FormatValue(2), "40.00");
  EXPECT_EQ(r.Stats->StatsFor(1, 29)->Count, 2);
  EXPECT_EQ(r.Stats->StatsFor(1, 0)->Count, 6);
  // 501 reads 1 and 2 on day 29, so the average at index 4 is 1.50, padded to five characters.
  EXPECT_EQ(r.Stats->StatsFor(0, 29)->FormatValue(4), " 1.50");

  // The footer digest covers the files read, in reading order.
  QCryptographicHash sha(QCryptographicHash::Sha256);
  // The digest is SHA-256 over the files' bytes concatenated in reading order, and the footer
  // shows its first 16 hex digits.
  for (const char* f : {"/2008-02/2008-feb-01_R1.drc", "/2008-02/2008-feb-29_R1.drc", "/2008-02/2008-feb-01_R2.drc"}) {
    QFile file(data + f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    sha.addData(file.readAll());
  }
  EXPECT_EQ(r.DataFilesRead().size(), 3);
  EXPECT_EQ(r.DataDigest(), QString::fromLatin1(sha.result().toHex()));
  const auto& page = *r.Project()->PageSequence().front();
  EXPECT_EQ(TextsNamed(page, "Data files: " + r.DataDigest().left(16)).size(), 1);
}

namespace {

// Files handed over to be hashed on the digest's thread, more than its
// queue holds, mixed with bytes and files hashed at once: the digest is of
// everything in the order given, also when asked for midway, and a digest
// dropped with files still queued goes quietly.
TEST(DataFileDigest, HashesInTheOrderGivenWhateverThreadHashes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("f.drc");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 70000 bytes, larger than any chunk added below, the largest being 1000 + 997 * 39 = 39883.
    f.write(QByteArray(70000, 'f'));
  }
  auto sha = [](const QByteArray& all) {
    return QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Sha256).toHex());
  };
  QByteArray all;
  TDataFileDigest digest;
  // Chunk i is 1000 + 997 i bytes. i % 9 == 4 (4, 13, 22, 31) adds bytes that are not a file; i %
  // 13 == 6 (6, 19, 32) also hashes the 70000-byte file before its chunk. all mirrors that order,
  // and FileCount is 36 chunks plus 3 files, 39.
  for (int i = 0; i < 40; ++i) {
    const QByteArray bytes(1000 + 997 * i, char('a' + i % 26));
    if (i % 9 == 4) {
      digest.AddBytes(bytes.constData(), bytes.size());
    } else if (i % 13 == 6) {
      ASSERT_TRUE(digest.AddFile(path));
      all += QByteArray(70000, 'f');
      digest.AddFileBytes(bytes);
    } else {
      digest.AddFileBytes(bytes);
    }
    all += bytes;
    // Asking midway must give the hash of everything added so far.
    if (i == 20) {
      EXPECT_EQ(digest.Hex(), sha(all));
    }
  }
  EXPECT_EQ(digest.Hex(), sha(all));
  EXPECT_EQ(digest.FileCount(), 40 - 4 + 3);

  TDataFileDigest dropped;
  // Twenty 1 MiB files stay queued when the digest is destroyed at scope end, with Hex never
  // called.
  for (int i = 0; i < 20; ++i) dropped.AddFileBytes(QByteArray(1 << 20, 'x'));
}

}  // namespace

// Readings out of their sensor's range (state 7) are no values: a day's
// figures are those of the readings in range alone, and the report counts
// the others where the reviewer signs.
TEST(MonthlyReport, ReadingsOutOfRangeAreCountedNotAveraged) {
  TIsolatedEnvironment settings;
  gSondelSettings->SetMetric(true);
  QTemporaryDir dir;
  const QString path = dir.filePath("2008-feb-03_R1.drc");
  // Cold Room reads 200 degrees for i 20 to 29: 10 out of range, 50 counted. Store's temperature
  // is 200 for i 50 to 52 (3 out, 57 counted) and its humidity 120 for i 40 to 44 (5 out, 55
  // counted).
  auto hot = [](int i) { return i >= 20 && i < 30; };
  // In-range Cold Room readings cycle through 22.0, 22.1 and 22.2, giving Low 22.0 and High 22.2.
  auto red = [](int i) { return 22.0 + (i % 3) * 0.1; };
  ASSERT_TRUE(WriteFixture(path, EncodeDateTime(2008, 2, 3, 10, 0, 0, 0), 60, 1, [&](int i, TRFScan& s) {
    s.Channels = {
        Channel(1, "Cold Room", 2001, kPortRed, hot(i) ? 200.0 : red(i)),
        Channel(2, "Store", 3001, kPortTempHum, i >= 50 && i < 53 ? 200.0 : 20.0, i >= 40 && i < 45 ? 120.0 : 50.0)};
  }));
  TRfMonthlyStats r;
  r.Year = 2008;
  r.Month = 2;
  TQualityFigures quality;
  // Quality gathers, per transmitter and day, the valid readings and the mean kinetic temperature
  // checked below.
  r.Quality = &quality;
  // ReadFile returns the scans read, 60 one minute apart.
  ASSERT_EQ(r.Collector->ReadFile(path), 60);
  r.Generate(true);

  // The figures of the readings in range, worked out apart.
  std::vector<double> in;
  for (int i = 0; i < 60; ++i)
    if (!hot(i)) in.push_back(red(i));
  double sum = 0, squares = 0, mktSum = 0;
  // Expected figures from the in-range readings alone: mean, population standard deviation
  // sqrt(E[x^2] - mean^2), and an average of exp(-10000 / T) with T in kelvin.
  for (double v : in) sum += v, squares += v * v, mktSum += std::exp(-10000 / (v + 273.15));
  const double n = double(in.size()), mean = sum / n;
  const struct {
    const char* key;
    int count, outOfRange;
  } sections[] = {{"Cold RoomR", 50, 10}, {"StoreR", 57, 3}, {"StoreZ", 55, 5}};
  ASSERT_EQ(r.Stats->SectionCount(), 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(sections[k].key);
    EXPECT_EQ(r.Stats->SectionKey(k), sections[k].key);
    // Day 3 and day 0, the whole month, agree since all readings fall on day 3.
    for (int day : {3, 0}) {
      const TRFDataStats* a = r.Stats->StatsFor(k, day);
      EXPECT_EQ(a->Count, sections[k].count);
      EXPECT_EQ(a->OutOfRange, sections[k].outOfRange);
    }
  }
  const TRFDataStats* day = r.Stats->StatsFor(0, 3);
  EXPECT_NEAR(double(day->Low), 22.0, 1e-9);
  EXPECT_NEAR(double(day->High), 22.2, 1e-9);
  EXPECT_NEAR(double(day->Average()), mean, 1e-9);
  EXPECT_NEAR(double(day->StdDev()), std::sqrt(squares / n - mean * mean), 1e-9);
  // Mean kinetic temperature inverts the exponential average: 10000 / -ln(average) - 273.15.
  EXPECT_NEAR(quality.Transmitters.at(2001).Mkt.at(3).Value(10000), 10000 / -std::log(mktSum / n) - 273.15, 1e-9);
  EXPECT_EQ(quality.Transmitters.at(2001).Valid.at(3), 50);
  // 60 scans minus 5 with humidity and 3 with temperature out of range, at different minutes,
  // leaves 52 with both channels in range.
  EXPECT_EQ(quality.Transmitters.at(3001).Valid.at(3), 52);  // both channels in range

  // The JSON export carries the same count and out_of_range for day 3 of the first section.
  const QJsonObject json = QJsonDocument::fromJson(StatsToJson(*r.Stats)).object();
  const QJsonObject day3 = json["sections"].toArray()[0].toObject()["days"].toObject()["3"].toObject();
  EXPECT_EQ(day3["out_of_range"].toInt(), 10);
  EXPECT_EQ(day3["count"].toInt(), 50);

  // Filled in under "Problems found": sensor, day, what.
  const auto& page = *r.Project()->PageSequence().front();
  EXPECT_EQ(TextsNamed(page, "2001").size(), 1);
  // Each problem line gives the month's total and the per-day breakdown.
  EXPECT_EQ(TextsNamed(page, "10 temperature readings out of range (10 on day 3)").size(), 1);
  EXPECT_EQ(TextsNamed(page, "5 humidity readings out of range (5 on day 3)").size(), 1);
}

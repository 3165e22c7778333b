// sondel-report on months with damaged files, unknown receivers and
// statistics on standard output; the PDF read back with pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "tests/support/datafixtures.h"
#include "platform/daynumber.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/desktop/reports/reportstestsupport.h"

namespace {
// February 2008, a leap-year month of 29 days; tests add the receiver and paths after these
// arguments.
const QStringList kMonth = {"monthly", "--year", "2008", "--month", "2"};

bool Put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // True only if the file opened and every byte was written; an empty array writes zero bytes,
  // which matches its size, so the empty-file case of day 7 succeeds.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
QByteArray Bytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as an empty array.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QString Day(const QString& data, int day, const QString& rx = "R1") {
  // Day(data, 3) gives data + "/2008-02/2008-feb-03_R1.drc"; the day is padded to two digits.
  return data + QStringLiteral("/2008-02/2008-feb-%1_%2.drc").arg(day, 2, 10, QLatin1Char('0')).arg(rx);
}
// Writes five scans from noon of the given day, one minute apart, with Cold Room at 20 + i degC
// (20..24) and 40 % RH; layout 1 is the 8-slot form and layout 2, used for day 8, the 32-slot one.
bool Good(const QString& path, int day, uint8_t layout = 1, int serial = 2001) {
  return WriteFixture(
      path, EncodeDateTime(2008, 2, day, 12, 0, 0, 0), 5, 1,
      [serial](int i, TRFScan& s) { s.Channels = {Channel(1, "Cold Room", serial, kPortTempHum, 20 + i, 40)}; },
      layout);
}
}  // namespace

TEST(SondelReportInputs, NoDataIsAFailure) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  // A receiver with no files under an empty root must end with exit code 1, not 0.
  const auto r = RunTool("sondel-report", kMonth + QStringList{"--receiver", "NOPE", "--data-path", home.Root()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("no report written")) << r.err;
}

TEST(SondelReportInputs, StatisticsToStandardOutput) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString data = home.Path("data");
  ASSERT_TRUE(Good(Day(data, 3), 3));
  const auto r =
      RunTool("sondel-report", kMonth + QStringList{"--receiver", "R1", "--data-path", data, "--stats", "-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // "--stats -" means standard output: no file named "-" may be made in the current directory.
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("-")));
  QJsonParseError error;
  const auto doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << "stdout holds only the JSON: " << r.out;
  // The one temperature/humidity channel gives two sections.
  EXPECT_EQ(doc.object().value("sections").toArray().size(), 2);
  // With the statistics on standard output, the summary line goes to standard error.
  EXPECT_TRUE(r.err.contains("5 scans from 1 data file(s)")) << r.err;
}

TEST(SondelReportInputs, DamagedFilesAreNamedAndNotCounted) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString data = home.Path("data");
  ASSERT_TRUE(Good(Day(data, 1), 1));
  ASSERT_TRUE(Good(Day(data, 2), 2));
  const QByteArray good = Bytes(Day(data, 2));
  QByteArray flipped = good;
  // Flips the bits of one byte 30 bytes before the end, inside the last scan, so reading is
  // expected to stop after the 12:03 scan.
  flipped[good.size() - 30] = char(flipped[good.size() - 30] ^ 0x5A);
  struct Case {
    int day;
    QByteArray bytes;
    const char* says;
  };
  // Days 3 and 4 have no header (text, then 8192 zero bytes), day 5 loses its last 200 bytes, day
  // 6 has the flipped byte and day 7 is empty.
  const Case damaged[] = {
      {3, QByteArray("this is not a data file, just garbage text"), "no data file header"},
      {4, QByteArray(8192, '\0'), "no data file header"},
      {5, good.left(good.size() - 200), "damaged data to the end of the file"},
      {6, flipped, "the scans after 2008-02-02 12:03 are lost"},
      {7, QByteArray(), "empty file"},
  };
  for (const Case& c : damaged) ASSERT_TRUE(Put(Day(data, c.day), c.bytes));
  // A 32-slot file under the name of a receiver whose files are 8-slot.
  ASSERT_TRUE(Good(Day(data, 8), 8, 2, 3001));

  const auto r = RunTool("sondel-report", kMonth + QStringList{"--receiver", "R1", "--data-path", data});
  // Any damaged file makes the run fail with exit code 1, even though a report can still be drawn
  // from the readable files.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  for (const Case& c : damaged) {
    // Collects the stderr lines that name this day's file; each must give an offset and the
    // expected message.
    const QString line = r.err.split('\n').filter(QFileInfo(Day(data, c.day)).fileName()).join('\n');
    EXPECT_TRUE(line.contains("offset ")) << c.day << ": " << r.err;
    EXPECT_TRUE(line.contains(c.says)) << c.day << ": " << line;
  }
  EXPECT_FALSE(r.err.contains("No data in stream file.")) << "a message that names no file";
  // Read: days 1, 2, 5 (cut), 6 (flipped) and 8; not the garbage, zero-filled and empty ones.
  EXPECT_TRUE(r.out.contains("from 5 data file(s)")) << r.out;
  // The 32-slot file of day 8 is still read, but named as not matching R1's other files.
  EXPECT_TRUE(r.err.contains("2008-feb-08_R1.drc: 32-slot scans, but receiver R1's other files hold 8-slot scans"))
      << r.err;
  // Five damaged files: days 3, 4, 5, 6 and 7.
  EXPECT_TRUE(r.err.contains("5 damaged data file(s)")) << r.err;
}

TEST(SondelReportInputs, PdfShowsTheStatisticsOfTheData) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  // Skipped rather than failed when pdftotext is missing.
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString data = home.Path("data");
  ASSERT_TRUE(Good(Day(data, 3), 3));  // 20..24 degC, 40 % RH
  const QString pdf = home.Path("r.pdf");
  const auto r = RunTool("sondel-report", kMonth + QStringList{"--receiver", "R1", "--data-path", data, "--pdf", pdf});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A successful run must write nothing to standard error.
  EXPECT_TRUE(r.err.isEmpty()) << "no stray warnings: " << r.err;
  QProcess p;
  p.start(pdftotext, {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  // For the five readings 20..24: average 22, high 24, low 20, and standard deviation
  // sqrt((4+1+0+1+4)/5) = sqrt(2) = 1.41; humidity 40.
  for (const char* s : {"Monthly Temperature Summary", "February 2008", "Cold Room", "Page 1 of 1", "Ave", "Count",
                        "22.00", "24.00", "20.00", "1.41", "40.00"})
    EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s << "\n" << text;
  // The count of day 3 and the month total: 5 readings each.
  EXPECT_GE(text.count(QRegularExpression("\\b5\\b")), 2) << text;
}

// One flipped byte in scan 480 of a 1,440-scan day costs that scan only:
// every reader goes on with the next one, and the damage is still named.
TEST(SondelReportInputs, OneDamagedScanCostsOnlyThatScan) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString data = home.Path("data");
  // Cold Room cycles 20..24 degC over i % 5; the Freezer holds -18 throughout.
  auto fill = [](int i, TRFScan& s) {
    s.Channels = {Channel(1, "Cold Room", 2001, kPortTempHum, 20 + (i % 5), 40),
                  Channel(2, "Freezer", 2002, kPortRed, -18)};
  };
  const double start = EncodeDateTime(2008, 2, 3, 0, 0, 0, 0);
  const QString before = home.Path("before.drc");
  // Both files have the same header and equal-sized scans, so the size of this 479-scan file is
  // the byte offset where scan 480 starts in the full day.
  ASSERT_TRUE(WriteFixture(before, start, 479, 1, fill));  // where scan 480 begins
  const QString day = Day(data, 3);
  ASSERT_TRUE(WriteFixture(day, start, 1440, 1, fill));
  QByteArray bytes = Bytes(day);
  const qsizetype at = Bytes(before).size();
  bytes[at + 60] = char(bytes[at + 60] ^ 0x10);  // in the first channel's record
  ASSERT_TRUE(Put(day, bytes));

  const auto dump = RunTool("drc", {"dump", day});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // drc dump skips only the damaged scan: 1439 of 1440 remain.
  EXPECT_EQ(dump.out.count("\"time\":"), 1439);
  EXPECT_TRUE(dump.out.contains("\"scans\":1439")) << dump.out.right(200);

  const auto verify = RunTool("drc", {"verify", day});
  // drc verify fails on the file and names the offset of the damaged scan and one lost scan.
  EXPECT_EQ(verify.exitCode, 1);
  EXPECT_TRUE(verify.out.contains(QStringLiteral("\"offset\":%1").arg(at))) << verify.out;
  EXPECT_TRUE(verify.out.contains("\"lost_scans\":1")) << verify.out;

  const auto report =
      RunTool("sondel-report", kMonth + QStringList{"--receiver", "R1", "--data-path", data, "--stats", "-"});
  EXPECT_EQ(report.exitCode, 1) << report.err;  // a damaged file is a failure to report
  EXPECT_TRUE(report.err.contains(QStringLiteral("offset %1: ").arg(at)) && report.err.contains("1 scan lost"))
      << report.err;
  const QJsonArray sections = QJsonDocument::fromJson(report.out.toUtf8()).object()["sections"].toArray();
  // One section each for the temperature and humidity of Cold Room and for the Freezer.
  ASSERT_EQ(sections.size(), 3);
  // Each section counts 1439 readings for day 3, 1440 less the lost scan.
  for (const QJsonValue& s : sections)
    EXPECT_EQ(s.toObject()["days"].toObject()["3"].toObject()["count"].toInt(), 1439) << s.toObject()["key"].toString();
}

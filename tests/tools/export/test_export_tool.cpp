// sondel-export from the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/datafixtures.h"
#include "tests/desktop/reports/exportfixture.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "tests/desktop/reports/xlsxreadback.h"

TEST(SondelExportTool, BadArgumentsExitTwo) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  // Each list breaks one rule: a missing or unknown command, option or value, a template that is
  // not .xlsx, an out-of-range time or interval, or an option the format does not take.
  const QList<QStringList> cases = {
      {},
      {"pdf", "--out", "x", "--temperature", "f.drc"},
      {"csv", "--temperature", "f.drc"},
      {"xlsx", "--template", "t.xlsx", "--out", "x.xlsx", "f.drc"},
      {"xlsx", "--template", "t.xlsm", "--out", "x.xlsx", "--temperature", "f.drc"},
      {"xlsx", "--template", "t.xlsx", "--out", "x.xlsx", "--pressure", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature"},
      {"xlsx", "--out", "x.xlsx", "--temperature", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature", "--start", "25:00", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature", "--interval", "-5", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature", "--bogus", "f.drc"},
      {"csv", "--out", "x.csv", "--separator", "|", "f.drc"},
      {"csv", "--out", "x.csv", "--decimal-comma", "f.drc"},
      {"xlsx", "--template", "t.xlsx", "--out", "x.xlsx", "--temperature", "--no-bom", "f.drc"},
  };
  for (const auto& args : cases) {
    const auto r = RunTool("sondel-export", args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ');
    // One line on stderr, ending with a pointer to --help.
    EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err;
    EXPECT_TRUE(r.err.contains("see sondel-export --help")) << args.join(' ');
  }
}

TEST(SondelExportTool, CsvGolden) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString out = home.Path("out.csv");
  const auto r = RunTool("sondel-export", {"csv", "--out", out, "--temperature", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // One column per transmitter in the fixture; a cell is empty where no reading was taken, and
  // lines end in CRLF.
  const QByteArray today = QString::fromUtf8(
                               "Time,Tx 1234 Temperature (\u00B0C),Cold Room Temperature (\u00B0C),"
                               "Unassigned Temperature (\u00B0C)\r\n"
                               "2008-03-07 14:30,20,4,\r\n"
                               "2008-03-07 14:31,,4,\r\n"
                               "2008-03-07 14:32,,4,\r\n"
                               "2008-03-07 14:33,23,4,\r\n")
                               .toUtf8();
  // A byte-order mark first, so spreadsheets read the file as UTF-8.
  EXPECT_EQ(f.readAll(), "\xEF\xBB\xBF" + today);

  // --no-bom keeps the bytes scripts read before.
  const auto plain = RunTool("sondel-export", {"csv", "--out", out, "--no-bom", "--temperature", file});
  // Same export, now with --no-bom before the quantity.
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  QFile g(out);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  // The same bytes without the three-byte mark.
  EXPECT_EQ(g.readAll(), today);
}

TEST(SondelExportTool, CsvWindowAndInterval) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString out = home.Path("out.csv");
  // --interval 2 keeps every other minute from the first: 14:30 and 14:32 of 14:30–14:33.
  const auto r = RunTool("sondel-export", {"csv", "--out", out, "--humidity", "--interval", "2", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  // The header and two rows.
  ASSERT_EQ(lines.size(), 3);
  // The empty cells show that only the second transmitter has humidity readings.
  EXPECT_EQ(lines[1], "2008-03-07 14:30,,50,");
  EXPECT_EQ(lines[2], "2008-03-07 14:32,,52,");
}

TEST(SondelExportTool, XlsxIntoTheShippedTemplate) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString out = home.Path("filled.xlsx");
  // By name: found in the templates folder of the program folder.
  QDir().mkpath(home.Path("app/templates"));
  ASSERT_TRUE(QFile::copy(ShippedTemplate(), home.Path("app/templates/Sondel Data.xlsx")));
  // Passed by name only, so the tool must find it in app/templates.
  const auto r = RunTool("sondel-export",
                         {"xlsx", "--template", "Sondel Data.xlsx", "--out", out, "--temperature", "--humidity", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Humidity goes to the Humidity_Data sheet even with temperature also asked for.
  const auto cells = ReadSheetCells(out, "Humidity_Data");
  EXPECT_EQ(cells.value("A1").text, "Time");
  EXPECT_EQ(cells.value("B1").text, "Tx 1234 (% RH)");
  // The time is stored as a number, not text.
  EXPECT_TRUE(cells.value("A2").isNumber);
  EXPECT_EQ(cells.value("C2").text, "50");
}

TEST(SondelExportTool, TemplateWithoutHumiditySheet) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString tpl = home.Path("temperature-only.xlsx");
  // A workbook whose only sheet is Temperature_Data.
  ASSERT_TRUE(WriteWorkbook(tpl, {"Temperature_Data"}));
  const QString out = home.Path("filled.xlsx");
  const auto r = RunTool("sondel-export", {"xlsx", "--template", tpl, "--out", out, "--humidity", file});
  // Exit 1 with the message, and no output file is created.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Selected template is not prepared to receive relative humidity data.")) << r.err;
  EXPECT_FALSE(QFile::exists(out));
}

TEST(SondelExportTool, StartAndEndAreTheFirstAndLastRow) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const struct {
    QStringList window;
    const char* times;
  } cases[] = {
      {{"--start", "14:31", "--end", "14:32"}, "14:31 14:32"},
      {{"--start", "14:30", "--end", "14:30"}, "14:30"},
      {{"--end", "14:31"}, "14:30 14:31"},
      {{"--start", "14:32"}, "14:32 14:33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.join(' ').toStdString());
    const QString out = home.Path("window.csv");
    const auto r = RunTool("sondel-export", QStringList{"csv", "--out", out, "--temperature"} + c.window << file);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList times;
    // mid(1) skips the header, the trimmed test drops the empty piece after the last line break,
    // and characters 11–15 of each line are the hh:mm after the date.
    for (const QByteArray& line : f.readAll().split('\n').mid(1))
      if (!line.trimmed().isEmpty()) times << QString::fromLatin1(line.mid(11, 5));
    EXPECT_EQ(times.join(' '), QString::fromLatin1(c.times));
  }
}

// sondel-export from the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "datafixtures.h"
#include "exportfixture.h"
#include "isolatedenvironment.h"
#include "reportstestsupport.h"
#include "xlsxreadback.h"

TEST(SondelExportTool, BadArgumentsExitTwo) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QList<QStringList> cases = {
      {},
      {"pdf", "--out", "x", "--temperature", "f.drc"},
      {"csv", "--temperature", "f.drc"},
      {"csv", "--out", "x.csv", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature"},
      {"xlsx", "--out", "x.xlsx", "--temperature", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature", "--start", "25:00", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature", "--interval", "-5", "f.drc"},
      {"csv", "--out", "x.csv", "--temperature", "--bogus", "f.drc"},
  };
  for (const auto& args : cases) {
    const auto r = RunTool("sondel-export", args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ');
    EXPECT_TRUE(r.err.contains("usage:")) << args.join(' ');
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
  EXPECT_EQ(QString::fromUtf8(f.readAll()),
            QString::fromUtf8("Time,Tx 1234 Temperature (\u00B0C),Cold Room Temperature (\u00B0C),"
                              "Unassigned Temperature (\u00B0C)\r\n"
                              "2008-03-07 14:30,20,4,\r\n"
                              "2008-03-07 14:31,,4,\r\n"
                              "2008-03-07 14:32,,4,\r\n"));
}

TEST(SondelExportTool, CsvWindowAndInterval) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString out = home.Path("out.csv");
  const auto r = RunTool("sondel-export", {"csv", "--out", out, "--humidity", "--interval", "2", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], "2008-03-07 14:30,0,50,");
  EXPECT_EQ(lines[2], "2008-03-07 14:32,,52,");
}

TEST(SondelExportTool, XlsxIntoTheShippedTemplate) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString out = home.Path("filled.xlsx");
  // By name: found in the templates folder of the program folder.
  QDir().mkpath(home.Path("app/templates"));
  ASSERT_TRUE(QFile::copy(ShippedTemplate(), home.Path("app/templates/Sondel Data.xlsx")));
  const auto r = RunTool("sondel-export",
                         {"xlsx", "--template", "Sondel Data.xlsx", "--out", out, "--temperature", "--humidity", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto cells = ReadSheetCells(out, "Humidity_Data");
  EXPECT_EQ(cells.value("B1").text, "Tx 1234");
  EXPECT_EQ(cells.value("A2").text, "2008-Mar-07 14:30");
  EXPECT_EQ(cells.value("C2").text, "50");
}

TEST(SondelExportTool, TemplateWithoutHumiditySheet) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString file = WriteExportFixture(home.Path("data"));
  const QString tpl = home.Path("temperature-only.xlsx");
  ASSERT_TRUE(WriteWorkbook(tpl, {"Temperature_Data"}));
  const QString out = home.Path("filled.xlsx");
  const auto r = RunTool("sondel-export", {"xlsx", "--template", tpl, "--out", out, "--humidity", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Selected template is not prepared to receive relative humidity data.")) << r.err;
  EXPECT_FALSE(QFile::exists(out));
}

// sondel-report from the command line.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/datafixtures.h"
#include "platform/daynumber.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/desktop/reports/reportstestsupport.h"

TEST(SondelReportTool, BadArgumentsExitTwo) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  // No arguments, an unknown report kind, a missing year, month or receiver, month 13, a
  // non-numeric year, an unknown option and --receiver with no value.
  const QList<QStringList> cases = {
      {},
      {"weekly", "--year", "2008", "--month", "2", "--receiver", "R1"},
      {"monthly", "--month", "2", "--receiver", "R1"},
      {"monthly", "--year", "2008", "--receiver", "R1"},
      {"monthly", "--year", "2008", "--month", "2"},
      {"monthly", "--year", "2008", "--month", "13", "--receiver", "R1"},
      {"monthly", "--year", "x", "--month", "2", "--receiver", "R1"},
      {"monthly", "--year", "2008", "--month", "2", "--receiver", "R1", "--colour", "red"},
      {"monthly", "--year", "2008", "--month", "2", "--receiver"},
  };
  for (const auto& args : cases) {
    const auto r = RunTool("sondel-report", args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ');
    // Exactly one newline: every usage error is a single line.
    EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err;
    EXPECT_TRUE(r.err.contains("see sondel-report --help")) << args.join(' ');
  }
}

TEST(SondelReportTool, EmptyMonthSaysSo) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString stats = home.Path("stats.json");
  const auto r =
      RunTool("sondel-report", {"monthly", "--year", "2008", "--month", "2", "--receiver", "R1", "--data-path",
                                home.Path("data"), "--stats", stats, "--pdf", home.Path("r.pdf")});
  // With no files, the run fails with exit code 1 and writes no PDF.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(r.err.contains("no data for February 2008")) << r.err;
  EXPECT_FALSE(QFile::exists(home.Path("r.pdf")));
  QFile f(stats);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The statistics file is still written, with an empty sections array.
  EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().value("sections").toArray().size(), 0);
}

TEST(SondelReportTool, MonthToPdfAndStatistics) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString data = home.Path("data");
  ASSERT_TRUE(WriteFixture(
      data + "/2008-02/2008-feb-28_R1.drc", EncodeDateTime(2008, 2, 28, 12, 0, 0, 0), 3, 1, [](int i, TRFScan& s) {
        // R1 on the 28th: Cold Room reads 20, 22 and 24, and the unnamed transmitter 1234 reads 5.
        s.Channels = {Channel(1, "Cold Room", 2001, kPortTempHum, 20 + 2 * i, 40), Channel(2, "", 1234, kPortRed, 5)};
      }));
  ASSERT_TRUE(WriteFixture(data + "/2008-02/2008-feb-29_R2.drc", EncodeDateTime(2008, 2, 29, 12, 0, 0, 0), 1, 1,
                           [](int, TRFScan& s) { s.Channels = {Channel(1, "", 1234, kPortRed, 7)}; }));
  const QString pdf = home.Path("report.pdf"), stats = home.Path("stats.json");
  const auto r = RunTool("sondel-report", {"monthly", "--year", "2008", "--month", "2", "--receiver", "R1",
                                           "--receiver", "R2", "--data-path", data, "--pdf", pdf, "--stats", stats});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 4 scans = 3 + 1 from the two files; sections for transmitter 1234 and for Cold Room's R and Z
  // readings.
  EXPECT_TRUE(r.out.contains("February 2008: 4 scans from 2 data file(s), 3 section(s) on 1 page(s).")) << r.out;
  QFile p(pdf);
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  // A PDF file starts with the "%PDF-" signature.
  EXPECT_TRUE(p.read(5) == "%PDF-");

  QFile s(stats);
  ASSERT_TRUE(s.open(QIODevice::ReadOnly));
  const QByteArray json = s.readAll();
  const auto sections = QJsonDocument::fromJson(json).object().value("sections").toArray();
  ASSERT_EQ(sections.size(), 3) << json.toStdString();
  // The unnamed transmitter is keyed by its serial.
  EXPECT_EQ(sections[0].toObject().value("key").toString(), "1234R");
  EXPECT_EQ(sections[1].toObject().value("key").toString(), "Cold RoomR");
  EXPECT_EQ(sections[2].toObject().value("key").toString(), "Cold RoomZ");
  const auto cold = sections[1].toObject();
  EXPECT_TRUE(cold.value("title").toString().startsWith("Cold Room (S/N:2001), Temperature/Humidity Sensor"));
  const auto days = cold.value("days").toObject();
  EXPECT_EQ(days.keys(), QStringList({"0", "28"}));  // days without readings are left out
  const auto d28 = days.value("28").toObject();
  EXPECT_EQ(d28.value("count").toInt(), 3);
  // For 20, 22 and 24: mean 22 and standard deviation sqrt((4+0+4)/3) = 1.632993.
  EXPECT_DOUBLE_EQ(d28.value("ave").toDouble(), 22);
  EXPECT_DOUBLE_EQ(d28.value("high").toDouble(), 24);
  EXPECT_DOUBLE_EQ(d28.value("low").toDouble(), 20);
  EXPECT_NEAR(d28.value("stdv").toDouble(), 1.632993, 1e-6);
  const auto tx = sections[0].toObject().value("days").toObject();
  // Transmitter 1234 is one section across both receivers; key "0" holds the whole month, 3 + 1 =
  // 4 readings.
  EXPECT_EQ(tx.keys(), QStringList({"0", "28", "29"}));
  EXPECT_EQ(tx.value("0").toObject().value("count").toInt(), 4);
  // The receiver shown is the one the transmitter was first seen on.
  EXPECT_TRUE(sections[0].toObject().value("title").toString().contains("on receiver ID: R1"));
}

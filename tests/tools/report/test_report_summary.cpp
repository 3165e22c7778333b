// sondel-report's quality summary pages: --summary, --no-summary and the
// setting, read back from the PDF with pdftotext.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "platform/daynumber.h"
#include "tests/desktop/reports/reportstestsupport.h"

namespace {
// February 2008 for receiver R1; tests add paths and flags.
const QStringList kMonth = {"monthly", "--year", "2008", "--month", "2", "--receiver", "R1"};

// Two days of February 2008 logged every 5 minutes: the 3rd complete, the
// 4th with the afternoon missing.
void WriteMonth(const QString& data) {
  // 288 scans 5 minutes apart fill the 3rd (24 h); 144 fill only the first 12 h of the 4th. The
  // "0%1" pattern holds only for single-digit days.
  for (const auto& [day, scans] : {std::pair{3, 288}, std::pair{4, 144}})
    ASSERT_TRUE(WriteFixture(data + QStringLiteral("/2008-02/2008-feb-0%1_R1.drc").arg(day),
                             EncodeDateTime(2008, 2, day, 0, 0, 0, 0), scans, 5, [](int i, TRFScan& s) {
                               // Cold Room cycles 4..8 degC; the Freezer holds -20.
                               s.Channels = {Channel(1, "Cold Room", 2001, kPortTempHum, 4 + (i % 5), 40),
                                             Channel(2, "Freezer", 2002, kPortRed, -20)};
                             }));
}

// The PDF's pages as text, or an empty list when it cannot be read.
QStringList PdfPages(const QString& pdf) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
  // A timeout or a failing exit code gives an empty list, which the callers' page-count assertions
  // then catch.
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  // pdftotext ends each page with a form feed, so the last split part is empty and is dropped.
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

QJsonObject Quality(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty object.
  return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object().value("quality").toObject()
                                     : QJsonObject();
}
}  // namespace

// The flag wins over the setting; with neither, no summary is drawn.
TEST(SondelReportSummary, FlagAndSettingDecide) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const struct {
    const char* name;
    QStringList flags;
    bool setting;
    bool summary;
  } cases[] = {
      {"default", {}, false, false},
      {"--summary", {"--summary"}, false, true},
      {"the setting", {}, true, true},
      {"--no-summary over the setting", {"--no-summary"}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh environment in each case, so one case's stored setting cannot reach the next.
    TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
    const QString data = home.Path("data"), pdf = home.Path("r.pdf");
    WriteMonth(data);
    // The setting is stored and the settings closed before the tool starts, so the child reads the
    // stored value.
    home.OpenSettings().SetReportQualitySummary(c.setting);
    home.CloseSettings();
    const auto r = RunTool("sondel-report", kMonth + c.flags + QStringList{"--data-path", data, "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The report's own lines stay; the summary pages add one.
    EXPECT_TRUE(r.out.contains("February 2008: 432 scans from 2 data file(s), 3 section(s) on 1 page(s).")) << r.out;
    EXPECT_EQ(r.out.contains("Quality summary on 1 page(s)."), c.summary) << r.out;
    const QStringList pages = PdfPages(pdf);
    // The summary adds exactly one page after the report's own.
    ASSERT_EQ(pages.size(), c.summary ? 2 : 1);
    EXPECT_TRUE(pages[0].contains("Monthly Temperature Summary"));
    EXPECT_TRUE(pages[0].contains("Page 1 of 1"));
    EXPECT_FALSE(pages[0].contains("Quality Summary"));
    if (c.summary) {
      EXPECT_TRUE(pages[1].contains("Quality Summary"));
      EXPECT_TRUE(pages[1].contains("Summary page 1 of 1"));
    }
  }
}

TEST(SondelReportSummary, PageShowsTheFiguresTheStatisticsHold) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  const QString data = home.Path("data");
  WriteMonth(data);
  const QString pdf = home.Path("r.pdf"), with = home.Path("with.json"), without = home.Path("without.json");
  const QStringList common = kMonth + QStringList{"--data-path", data, "--mkt-dhr", "9000", "--interval", "5"};
  const auto r = RunTool("sondel-report", common + QStringList{"--summary", "--pdf", pdf, "--stats", with});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A second run without --summary or --pdf must give the same quality figures, so drawing the
  // pages does not change them.
  ASSERT_EQ(RunTool("sondel-report", common + QStringList{"--stats", without}).exitCode, 0);
  // The figures the pages were drawn from are the statistics' figures.
  const QJsonObject quality = Quality(with);
  EXPECT_EQ(quality, Quality(without));
  EXPECT_EQ(quality.value("interval_minutes").toInt(), 5);
  // activation_over_r carries the --mkt-dhr value.
  EXPECT_EQ(quality.value("activation_over_r").toDouble(), 9000);

  // SONDEL_KEEP_RENDER=folder keeps the PDF for a look.
  if (const QString keep = qEnvironmentVariable("SONDEL_KEEP_RENDER"); !keep.isEmpty()) {
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(keep + "/summary.pdf");
    QFile::copy(pdf, keep + "/summary.pdf");
  }
  const QStringList pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 2);
  const QString page = pages[1];
  for (const char* s :
       {"February 2008", "\u0394H/R = 9000 K", "the 288 scans a day that a logging interval of 5 minutes",
        "Sensor ID/SN", "MKT \u00B0C", "Month %"})
    EXPECT_TRUE(page.contains(QString::fromUtf8(s))) << s << "\n" << page.toStdString();
  // Cold Room: 432 of 29 × 288 scans (5.17 %); the 3rd complete, the 4th half.
  const double mkt =
      quality.value("transmitters").toArray()[0].toObject().value("mkt").toObject().value("0").toDouble();
  const QRegularExpression coldRoom(
      QStringLiteral("2001 +Cold Room +%1 +[-0-9.]+ \\([34]\\) +5\\.1 +\u2013 +\u2013 +100 +50 +\u2013")
          .arg(QRegularExpression::escape(QString::number(mkt, 'f', 1))));
  EXPECT_TRUE(page.contains(coldRoom)) << page.toStdString();
  EXPECT_TRUE(page.contains(
      QRegularExpression(QStringLiteral("2002 +Freezer +-20\\.0 +-20\\.0 \\(3\\) +5\\.1 +\u2013 +\u2013 +100 +50"))))
      << page.toStdString();
}

TEST(SondelReportSummary, BadValuesExitTwo) {
  TIsolatedEnvironment home(TIsolatedEnvironment::kDeferSettings);
  // --summary takes no value; --mkt-dhr must be finite and not negative; --interval must be above
  // zero.
  const QList<QStringList> cases = {
      {"--summary=yes"}, {"--mkt-dhr", "inf"}, {"--mkt-dhr", "nan"}, {"--mkt-dhr", "-1"}, {"--interval", "0"},
  };
  for (const auto& args : cases) {
    const auto r = RunTool("sondel-report", kMonth + args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ');
    EXPECT_TRUE(r.err.contains("see sondel-report --help")) << r.err;
  }
}

// The quality summary pages of the monthly report: only when asked for,
// after the report's own pages (which stay as they are), with the figures of
// a small month written as data files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "platform/daynumber.h"
#include "desktop/reports/qualitysummary.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/rfdatareporter.h"

namespace {

// What a page shows, control by control, to compare pages.
QStringList Describe(const TReportPage& page) {
  QStringList out;
  for (const auto& c : page.Controls()) {
    QString d =
        QStringLiteral("%1 %2 %3 %4 %5").arg(int(c->Kind)).arg(c->Left).arg(c->Top).arg(c->Width).arg(c->Height);
    if (c->Kind == TReportControlKind::rcText) d += QLatin1Char(' ') + static_cast<const TReportText*>(c.get())->Text;
    out << d;
  }
  return out;
}

bool Shows(const TReportPage& page, const QString& text) {
  const auto texts = page.Texts();
  return std::any_of(texts.begin(), texts.end(), [&](const TReportText* t) { return t->Text == text; });
}

// The texts of the table row that starts with the serial number, left to right.
QStringList Row(const TReportPage& page, const QString& serial) {
  const TReportText* first = nullptr;
  for (const TReportText* t : page.Texts())
    if (t->Text == serial) first = t;
  if (!first) return {};
  QList<const TReportText*> row;
  for (const TReportText* t : page.Texts())
    if (t->Top < first->Top + 0.08 && t->Top > first->Top - 0.08) row << t;
  std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->Left < b->Left; });
  QStringList out;
  for (const TReportText* t : row) out << t->Text;
  return out;
}

int Shaded(const TReportPage& page, TReportColor color) {
  int n = 0;
  for (const auto& c : page.Controls())
    n +=
        c->Kind == TReportControlKind::rcRectangle && static_cast<const TReportRectangle*>(c.get())->FillColor == color;
  return n;
}

class QualitySummary : public ::testing::Test {
 protected:
  // February 2009 logged hourly: "Fridge" (77) complete on the 1st, six
  // scans short on the 2nd, one reading without signal on the 3rd; "Freezer"
  // (78) on the 1st only; a pressure gauge that has no temperature.
  void SetUp() override {
    const QString data = fEnv.Path("data");
    gSondelSettings->SetSessionDataPath(data);
    gSondelSettings->SetMetric(true);
    auto day = [&](int d, int scans, const std::function<void(int, TRFScan&)>& fill) {
      return WriteFixture(data + QStringLiteral("/2009-02/2009-feb-%1_R1.drc").arg(d, 2, 10, QLatin1Char('0')),
                          EncodeDateTime(2009, 2, d, 0, 0, 0, 0), scans, 60, fill);
    };
    ASSERT_TRUE(day(1, 24, [&](int i, TRFScan& s) {
      s.Channels = {Channel(1, "Fridge", 77, kPortRed, 4 + (i % 3)), Channel(2, "Freezer", 78, kPortRed, -18),
                    Channel(3, "Gauge", 79, kPortPressure, 1013)};
    }));
    ASSERT_TRUE(day(2, 18, [&](int, TRFScan& s) { s.Channels = {Channel(1, "Fridge", 77, kPortRed, 8)}; }));
    ASSERT_TRUE(day(3, 24, [&](int i, TRFScan& s) {
      s.Channels = {Channel(1, "Fridge", 77, kPortRed, 5, 0, i == 7 ? 2 /* no signal */ : 1)};
    }));
  }

  // Without figures of the caller's the report makes its own.
  std::unique_ptr<TRfMonthlyStats> Report(bool summary, TQualityFigures* quality = nullptr) {
    auto r = std::make_unique<TRfMonthlyStats>();
    r->Year = 2009;
    r->Month = 2;
    r->GeneratedAt = EncodeDateTime(2009, 3, 2, 8, 15, 0, 0);
    r->QualitySummary = summary;
    r->Quality = quality;
    r->AddReceiver("R1");
    r->Generate(false);
    return r;
  }

  TIsolatedEnvironment fEnv;
};

}  // namespace

TEST_F(QualitySummary, OffByDefaultAndTheReportPagesStayAsTheyAre) {
  EXPECT_FALSE(TRfMonthlyStats().QualitySummary);
  const auto off = Report(false);
  const auto on = Report(true);
  const auto offPages = off->Project()->PageSequence(), onPages = on->Project()->PageSequence();
  ASSERT_EQ(offPages.size(), 1);
  ASSERT_EQ(onPages.size(), 2);
  EXPECT_EQ(Describe(*onPages[0]), Describe(*offPages[0]));
  EXPECT_TRUE(Shows(*onPages[0], "Page 1 of 1"));
  EXPECT_FALSE(Shows(*offPages[0], "Quality Summary"));
  EXPECT_TRUE(Shows(*onPages[1], "Quality Summary"));
  EXPECT_EQ(onPages[1]->Orientation, TPageOrientation::poLandscape);
}

TEST_F(QualitySummary, FiguresOfTheMonth) {
  TQualityFigures figures;
  figures.Settings.IntervalMinutes = 60;
  const auto r = Report(true, &figures);
  ASSERT_EQ(figures.Transmitters.size(), 2u);  // the caller's figures are the page's
  const TReportPage& page = *r->Project()->PageSequence().back();
  for (const char* s : {"February 2009", "Summary page 1 of 1", "Report Generated: 2009-Mar-02 08:15"})
    EXPECT_TRUE(Shows(page, s)) << s;
  EXPECT_TRUE(Shows(page, "Data files: " + r->DataDigest().left(16)));

  // Fridge: warmest on the 2nd (8 °C all day); 24 + 18 + 23 valid of 28 × 24 expected scans is 9.67 %, shown
  // cut to 9.6; the 3rd (23 of 24, 95.8 %) is shown as 95, not 96.
  // Its mean kinetic temperature (activation energy over R: 10000 K) over
  // 8 scans each at 4, 5 and 6 °C, 18 at 8 °C and 23 at 5 °C: 5.96 °C.
  const auto weight = [](double celsius, int scans) { return scans * std::exp(-10000 / (celsius + 273.15)); };
  const double mean = (weight(4, 8) + weight(5, 8 + 23) + weight(6, 8) + weight(8, 18)) / 65;
  const QString mkt = QString::number(10000 / -std::log(mean) - 273.15, 'f', 1);
  QStringList fridge = {"77", "Fridge", mkt, "8.0 (2)", "9.6", "100", "75", "95"};
  while (fridge.size() < 5 + 28) fridge << "\u2013";
  EXPECT_EQ(Row(page, "77"), fridge);
  QStringList freezer = {"78", "Freezer", "-18.0", "-18.0 (1)", "3.5", "100"};
  while (freezer.size() < 5 + 28) freezer << "\u2013";
  EXPECT_EQ(Row(page, "78"), freezer);
  EXPECT_TRUE(Row(page, "79").isEmpty()) << "the pressure gauge has no temperature";

  // Missing data stands out: 25 + 27 empty days and the 2nd at 75 %, the 3rd
  // short of 100 %; one more of each in the legend.
  EXPECT_EQ(Shaded(page, kQualityMissing), 25 + 1 + 27 + 1);
  EXPECT_EQ(Shaded(page, kQualityShort), 1 + 1);
}

TEST(QualitySummaryPages, RowsContinueOnFurtherPagesAfterTheChain) {
  TReportProject project;
  TReportPage* second = project.CreatePage("Page2");
  project.FindPage("Report1.Page1")->GotoPage = second;
  TQualityFigures figures;
  for (int serial = 1; serial <= TQualitySummary::kRowsPerPage + 3; ++serial)
    figures.Transmitters[serial].Name = QStringLiteral("T%1").arg(serial);
  TQualitySummary summary;
  summary.Year = 2008;
  summary.Month = 3;
  EXPECT_EQ(summary.Append(project, figures), 2);
  const auto pages = project.PageSequence();
  ASSERT_EQ(pages.size(), 4);
  EXPECT_EQ(pages[1], second);
  EXPECT_TRUE(Shows(*pages[2], "Summary page 1 of 2"));
  EXPECT_TRUE(Shows(*pages[3], "Summary page 2 of 2"));
  const QString last = QStringLiteral("T%1").arg(TQualitySummary::kRowsPerPage);
  const QString next = QStringLiteral("T%1").arg(TQualitySummary::kRowsPerPage + 1);
  EXPECT_TRUE(Shows(*pages[2], "T1") && Shows(*pages[2], last) && !Shows(*pages[2], next));
  EXPECT_TRUE(!Shows(*pages[3], "T1") && Shows(*pages[3], next));

  // A month without temperature readings still gets its page, saying so.
  TReportProject empty;
  EXPECT_EQ(summary.Append(empty, TQualityFigures{}), 1);
  EXPECT_TRUE(Shows(*empty.PageSequence().back(), "No valid temperature readings in this month."));
}

TEST(QualitySummaryPages, PercentagesAreCutNotRounded) {
  const struct {
    double percent;
    const char* day;
    const char* month;
  } cases[] = {
      {100, "100", "100.0"},
      {100.0 * 1439 / 1440, "99", "99.9"},
      {100.0 * 206 / (1440.0 / 7), "100", "100.1"},
      {100.0 * 3 / 4, "75", "75.0"},
      {0.01, "0", "0.0"},
      {0, "\u2013", "0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TQualitySummary::DayText(c.percent), c.day) << c.percent;
    EXPECT_EQ(TQualitySummary::MonthText(c.percent), c.month) << c.percent;
  }
}

TEST(QualitySummaryPages, StoredSettingsOutOfRangeGiveTheDefaults) {
  TIsolatedEnvironment env;
  auto& st = *gSondelSettings;
  EXPECT_FALSE(st.ReportQualitySummary());
  const struct {
    double activation;
    int interval;
    double wantActivation;
    int wantInterval;
  } cases[] = {{12000, 5, 12000, 5}, {0, 0, 10000, 1}, {-5, 1441, 10000, 1}, {8000.5, 1440, 8000.5, 1440}};
  for (const auto& c : cases) {
    st.SetReportMktActivation(c.activation);
    st.SetReportLogInterval(c.interval);
    const TQualitySettings s = StoredQualitySettings(st);
    EXPECT_EQ(s.ActivationOverR, c.wantActivation) << c.activation;
    EXPECT_EQ(s.IntervalMinutes, c.wantInterval) << c.interval;
  }
}

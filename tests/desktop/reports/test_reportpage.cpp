// The monthly report page as a reader sees it: section titles over clean
// bands, the heading text clear of its rule, every statistic inside its cell.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "tests/support/datafixtures.h"
#include "desktop/data/samplelist.h"
#include "desktop/reports/render/qttextmeasurer.h"
#include "desktop/reports/render/reportrenderer.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/rfdatareporter.h"

namespace {

class ReportPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "test_reports_page";
    static char* argv[] = {arg0, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // A full month of minute scans: four-digit day counts, five-digit totals,
  // blue-sensor values below -10 and long section titles.
  std::unique_ptr<TRfMonthlyStats> Report() {
    auto r = std::make_unique<TRfMonthlyStats>();
    r->SetTextMeasurer(&fMeasurer);
    r->Year = 2026;
    r->Month = 1;
    r->Stats->Metric = true;
    for (int i = 0; i < 4; ++i)
      for (int d = 1; d <= 31; ++d)
        for (int m = 0; m < 1440; m += 1) {
          TSondelSample s{};
          s.THData.SetName("North Wing Room " + QByteArray::number(i));
          s.THData.serialNumber = 2000 + i;
          s.THData.Port = i == 3 ? kPortBlue : kPortTempHum;
          s.THData.Temperature = i == 3 ? -17.95 - (m % 7) * 0.01 : 21.08 + (m % 5) * 0.01;
          s.THData.relativeHumidity = 45.62;
          r->Stats->AddSample(d, "R1", s);
        }
    r->Generate(true);
    return r;
  }

  QImage Paint(const TReportPage& page, double dpi) {
    QImage img(int(page.PageWidth() * dpi), int(page.PageHeight() * dpi), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    RenderReportPage(p, page, dpi, dpi);
    return img;
  }

  TQtTextMeasurer fMeasurer;
};

int IndexOf(const TReportPage& page, const TReportControl* c) {
  for (size_t i = 0; i < page.Controls().size(); ++i)
    if (page.Controls()[i].get() == c) return int(i);
  return -1;
}

}  // namespace

TEST_F(ReportPage, TitleBandsLieOverTheDayRules) {
  auto r = Report();
  const TReportPage& page = *r->Project()->PageSequence().front();
  int lastGreyRule = -1, bands = 0;
  for (size_t i = 0; i < page.Controls().size(); ++i) {
    const auto& c = page.Controls()[i];
    if (c->Kind == TReportControlKind::rcVLine && static_cast<const TReportLine*>(c.get())->Color == clGrey)
      lastGreyRule = int(i);
  }
  ASSERT_GE(lastGreyRule, 0);
  for (const TReportText* t : page.Texts()) {
    if (!t->Text.contains("(S/N:")) continue;
    // The band: a rectangle across the table from the section's top to the title's bottom.
    const TReportControl* band = nullptr;
    for (const auto& c : page.Controls())
      if (c->Kind == TReportControlKind::rcRectangle && std::abs(c->Top + c->Height - (t->Top + t->Height)) < 1e-9)
        band = c.get();
    ASSERT_TRUE(band) << t->Text.toStdString();
    ++bands;
    EXPECT_NEAR(band->Width, 32 * 0.3 + 0.95, 1e-9);
    EXPECT_GT(IndexOf(page, band), lastGreyRule) << "over the rules";
    EXPECT_GT(IndexOf(page, t), IndexOf(page, band)) << "the title over its band";
  }
  EXPECT_EQ(bands, 7);  // four temperature sections and three humidity ones
}

TEST_F(ReportPage, PaintedTitleRowsHaveNoRules) {
  auto r = Report();
  const TReportPage& page = *r->Project()->PageSequence().front();
  constexpr double dpi = 200;
  const QImage img = Paint(page, dpi);
  // The rule after day 31 at the right end of every title row: no grey there.
  const double x = 0.95 + 0.3 * 31 + 0.01;
  for (const TReportText* t : page.Texts()) {
    if (!t->Text.contains("(S/N:")) continue;
    const QRgb p = img.pixel(int(x * dpi), int((t->Top + t->Height / 2) * dpi));
    EXPECT_GT(qGray(p), 0xD0) << t->Text.toStdString() << ": a rule shows through (" << qGray(p) << ")";
  }
}

TEST_F(ReportPage, HeadingTextStaysAboveItsRule) {
  auto r = Report();
  const TReportPage& page = *r->Project()->PageSequence().front();
  const TReportText* sensorId = nullptr;
  for (const TReportText* t : page.Texts())
    if (t->Text == "Sensor ID/SN") sensorId = t;
  ASSERT_TRUE(sensorId);
  const TReportLine* rule = nullptr;
  for (const auto& c : page.Controls())
    if (c->Kind == TReportControlKind::rcHLine && static_cast<const TReportLine*>(c.get())->LineWidth == 1.5)
      rule = static_cast<const TReportLine*>(c.get());
  ASSERT_TRUE(rule);
  QImage probe(1, 1, QImage::Format_RGB32);
  const double ascent = QFontMetricsF(ReportFont(sensorId->FontSize), &probe).ascent() / probe.logicalDpiY();
  EXPECT_LE(sensorId->Top + ascent, rule->Top) << "the baseline sits on or above the rule's top";
  EXPECT_GT(IndexOf(page, sensorId), IndexOf(page, rule)) << "descenders are drawn over the rule, not cut by it";

  // Painted: the pixel row just above the rule is free of it, the rule's own rows are dark.
  constexpr double dpi = 300;
  const QImage img = Paint(page, dpi);
  const int x = int(5.0 * dpi);  // under the day numbers, away from any text
  EXPECT_GT(qGray(img.pixel(x, int(rule->Top * dpi) - 1)), 0xD0);
  EXPECT_LT(qGray(img.pixel(x, int(rule->Top * dpi) + 2)), 0x40);
}

TEST_F(ReportPage, StatisticsFitTheirCells) {
  auto r = Report();
  int cells = 0;
  for (const TReportPage* page : r->Project()->PageSequence())
    for (const TReportText* t : page->Texts()) {
      if (t->Padding <= 0) continue;
      ++cells;
      const double ink = fMeasurer.TextWidth(t->Text, t->FontSize);
      EXPECT_LE(ink, t->Width - 2 * t->Padding + 1e-9) << t->Text.toStdString() << " at " << t->FontSize << " pt";
      EXPECT_GE(t->FontSize, 4.0);
      EXPECT_NEAR(t->Width, 0.3, 1e-9) << "the cell keeps its size";
    }
  EXPECT_GT(cells, 7 * 32 * 5 - 1);
}

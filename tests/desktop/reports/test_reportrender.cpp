// The monthly report drawn with real fonts: no texts collide, and the PDF,
// rasterised, has its rules and shading where the layout puts them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/datafixtures.h"
#include "desktop/data/samplelist.h"
#include "desktop/reports/render/qttextmeasurer.h"
#include "desktop/reports/render/reportrenderer.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/rfdatareporter.h"

namespace {

// Fixture that builds the monthly report with Qt's font measurer, so its layout and the checks
// below use the same fonts.
class ReportRender : public ::testing::Test {
 protected:
  // Runs once for the suite. The application object is created only if none exists and is never
  // deleted, so later suites in the process reuse it.
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "test_reports_render";
    static char* argv[] = {arg0, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // Fifteen sections (ten transmitters, five with humidity) over days 1..30.
  std::unique_ptr<TRfMonthlyStats> Report() {
    auto r = std::make_unique<TRfMonthlyStats>();
    r->SetTextMeasurer(&fMeasurer);
    r->Year = 2008;
    r->Month = 4;
    r->Stats->Metric = true;
    // Ten transmitters. Those with i divisible by 3 (0, 3, 6, 9) have no name; odd i use the
    // temperature/humidity port, which yields the five humidity sections, and even i use the red
    // port.
    for (int i = 0; i < 10; ++i) {
      for (int d = 1; d <= 30; ++d) {
        TSondelSample s{};
        const QByteArray name = i % 3 == 0 ? QByteArray() : "Walk-in Freezer " + QByteArray::number(i);
        s.THData.SetName(name);
        s.THData.serialNumber = 40000 + i;
        s.THData.Port = i % 2 ? kPortTempHum : kPortRed;
        // Each day gets two readings: one from -24.5 on day 1 to 4.5 on day 30, then 100.25, which
        // gives three-digit highs.
        s.THData.Temperature = -25.5 + d;
        s.THData.relativeHumidity = 40 + d;
        r->Stats->AddSample(d, "R12", s);
        s.THData.Temperature = 100.25;
        r->Stats->AddSample(d, "R12", s);
      }
    }
    r->Generate(true);
    return r;
  }

  TQtTextMeasurer fMeasurer;
};

struct TInk {
  double left, top, right, bottom;
};

// Places left- and right-justified ink flush with the box edge, with no padding, so every text
// must clear its neighbours even at its widest placement.
TInk InkOf(const TReportText& t, const TTextMeasurer& m) {
  const double w = m.TextWidth(t.Text, t.FontSize);
  double left = t.Left;
  if (t.FontJustify == TFontJustify::pjCenter) left = t.Left + (t.Width - w) / 2;
  if (t.FontJustify == TFontJustify::pjRight) left = t.Left + t.Width - w;
  return {left, t.Top, left + w, t.Top + t.Height};
}

// Gray level below 96 of 255 counts as ink or rule.
bool IsDark(QRgb p) { return qGray(p) < 96; }

}  // namespace

TEST_F(ReportRender, TextsDoNotCollide) {
  auto r = Report();
  // Every pair of texts on a page is checked once, i before j, and each text must stay inside the
  // page.
  for (const TReportPage* page : r->Project()->PageSequence()) {
    const auto texts = page->Texts();
    for (int i = 0; i < texts.size(); ++i) {
      const TInk a = InkOf(*texts[i], fMeasurer);
      EXPECT_GE(a.left, 0.0) << texts[i]->Text.toStdString();
      EXPECT_LE(a.right, page->PageWidth()) << texts[i]->Text.toStdString();
      EXPECT_LE(a.bottom, page->PageHeight()) << texts[i]->Text.toStdString();
      for (int j = i + 1; j < texts.size(); ++j) {
        const TInk b = InkOf(*texts[j], fMeasurer);
        const double dx = std::min(a.right, b.right) - std::max(a.left, b.left);
        const double dy = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        EXPECT_FALSE(dx > 0.01 && dy > 0.01)
            << '"' << texts[i]->Text.toStdString() << "\" overlaps \"" << texts[j]->Text.toStdString() << '"';
      }
    }
  }
}

TEST_F(ReportRender, PdfPagesShowTheRulesAndShading) {
  // Rasterising needs pdftoppm on the PATH; without it the test is skipped, not failed.
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
  // clang 14's ThreadSanitizer stops on a CHECK in the child of a fork.
  GTEST_SKIP() << "starts a program, which clang 14's ThreadSanitizer cannot follow";
#endif
#endif
  auto r = Report();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("report.pdf");
  QString error;
  TReportPdfOptions options;
  options.Title = "Monthly Stats";
  options.Paper = TReportPaper::rpLetter;
  ASSERT_TRUE(RenderReportToPdf(*r->Project(), pdf, options, &error)) << error.toStdString();
  // 50 dpi keeps the images small: landscape Letter becomes 550 × 425 pixels.
  constexpr int dpi = 50;
  QProcess p;
  p.start(pdftoppm, {"-r", QString::number(dpi), "-png", pdf, dir.filePath("page")});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  // SONDEL_KEEP_RENDER=folder keeps the PDF and page images for a look.
  if (const QString keep = qEnvironmentVariable("SONDEL_KEEP_RENDER"); !keep.isEmpty())
    for (const char* f : {"report.pdf", "page-1.png", "page-2.png"}) {
      // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
      QFile::remove(keep + "/" + f);
      QFile::copy(dir.filePath(f), keep + "/" + f);
    }
  QImage page1(dir.filePath("page-1.png"));
  QImage page2(dir.filePath("page-2.png"));
  ASSERT_FALSE(page1.isNull());
  ASSERT_FALSE(page2.isNull());
  // The fifteen sections must fit on exactly two pages.
  EXPECT_FALSE(QFile::exists(dir.filePath("page-3.png")));
  EXPECT_EQ(page1.width(), 11 * dpi);  // landscape Letter
  EXPECT_EQ(page1.height(), qRound(8.5 * dpi));

  const double h = fMeasurer.TextHeight(kDefaultFontSize);
  // Section height as the test takes it: 5 × 0.1 + 0.03 plus the height of one text line.
  const double s = 5 * 0.1 + 0.03 + h;
  // Table width: 31 day columns of 0.3 after a 0.95 label column, 10.25 in all.
  const double w = 31 * 0.3 + 0.95;
  auto px = [&](double inches) { return int(inches * dpi); };
  // Fraction of columns, from 0.3 to just before 0.2 + w, that are dark in any of the three pixel
  // rows around y; with w = 10.25 that is columns 15..520, 506 in all. The three rows absorb
  // rounding of the rule's position at 50 dpi.
  auto darkRow = [&](const QImage& img, double y) {
    int dark = 0;
    for (int x = px(0.3); x < px(0.2 + w) - 1; ++x)
      for (int dy = -1; dy <= 1; ++dy) {
        if (IsDark(img.pixel(x, px(y) + dy))) {
          ++dark;
          break;
        }
      }
    return double(dark) / (px(0.2 + w) - 1 - px(0.3));
  };
  // The heading rule and the closing rule run the width of the table.
  EXPECT_GT(darkRow(page1, 1.0 + h + 0.025), 0.9);
  // Eight sections fit on page 1, so the closing rule lies eight section heights below the table's
  // top at 1.2.
  EXPECT_GT(darkRow(page1, 1.2 + 8 * s), 0.9);
  // Sections left for page 2: here 15 - 8 = 7.
  const int onPage2 = r->Stats->SectionCount() - 8;
  ASSERT_GT(onPage2, 0);
  EXPECT_GT(darkRow(page2, 1.2 + onPage2 * s), 0.9);

  // Grey separators after every day column, down through the sections.
  for (int d : {1, 15, 30}) {
    // Just right of day d's column; the pixel and its two neighbours are probed halfway down
    // section 3, so one hit is enough.
    const int x = px(0.95 + 0.3 * d + 0.01);
    int grey = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      const QRgb c = page1.pixel(x + dx, px(1.2 + 3.5 * s));
      if (qGray(c) < 220) ++grey;
    }
    EXPECT_GT(grey, 0) << "day " << d;
  }
  // Shaded blocks alternate: section 0 shaded, section 1 white.
  const QRgb shaded = page1.pixel(px(0.3), px(1.2 + 0.9 * s));
  const QRgb plain = page1.pixel(px(0.3), px(1.2 + 1.9 * s));
  // Shading is expected near gray 0xEF; white must read above 0xFA.
  EXPECT_NEAR(qGray(shaded), 0xEF, 6);
  EXPECT_GT(qGray(plain), 0xFA);
  // Page 2 starts with section 8: shaded again.
  EXPECT_NEAR(qGray(page2.pixel(px(0.3), px(1.2 + 0.9 * s))), 0xEF, 6);
}

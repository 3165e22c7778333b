// The quality summary page measured with the renderer's fonts: with the
// widest figures a month can give, no text leaves its column or the page,
// and none collides with another.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "desktop/reports/render/qttextmeasurer.h"
#include "desktop/reports/qualitysummary.h"
#include "tests/desktop/reports/reportstestsupport.h"

namespace {

// Ink box of one text in page units: the horizontal span its glyphs take and the full height of
// its text box.
struct TInk {
  double left, top, right, bottom;
};

// Left-justified ink starts one padding in from the box's left edge. Centred ink is centred on the
// whole width, with padding ignored. Right-justified ink ends one padding short of the right edge.
// Vertically the box is used as it stands.
TInk InkOf(const TReportText& t, const TTextMeasurer& m) {
  const double w = m.TextWidth(t.Text, t.FontSize);
  double left = t.Left + t.Padding;
  if (t.FontJustify == TFontJustify::pjCenter) left = t.Left + (t.Width - w) / 2;
  if (t.FontJustify == TFontJustify::pjRight) left = t.Left + t.Width - t.Padding - w;
  return {left, t.Top, left + w, t.Top + t.Height};
}

}  // namespace

TEST(QualitySummaryRender, WidestFiguresStayInTheirColumns) {
  // Without a display the offscreen platform still gives real fonts; a platform already chosen by
  // the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static, because the QGuiApplication object keeps using argc and argv for as long as it exists.
  static int argc = 1;
  static char arg0[] = "test_reports_render";
  static char* argv[] = {arg0, nullptr};
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  const TQtTextMeasurer measurer;

  TQualityFigures figures;
  for (int i = 0; i < TQualitySummary::kRowsPerPage; ++i) {
    // Keys are the kRowsPerPage largest int values, counting down from 2147483647, one per row of
    // a single page.
    TTransmitterQuality& q = figures.Transmitters[2147483647 - i];
    // A run of wide capitals fills the name column; the index suffix keeps each row's name
    // distinct.
    q.Name = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW %1").arg(i);
    q.Mkt[0].Add(-188.8, figures.Settings.ActivationOverR);
    for (int d = 1; d <= 31; ++d) {
      // Day 31 repeats the value given at index 0, and every other day gets -190.
      q.Mkt[d].Add(d == 31 ? -188.8 : -190, figures.Settings.ActivationOverR);
      q.Valid[d] = d == 1 ? 1 : 2880;  // 200 %, as a wrong interval gives
    }
  }
  TReportProject project(&measurer);
  TQualitySummary summary;
  summary.Year = 2008;
  summary.Month = 12;
  summary.DataDigest = QString(64, QLatin1Char('f'));
  // kRowsPerPage transmitters must fit on exactly one page.
  ASSERT_EQ(summary.Append(project, figures), 1);
  const TReportPage& page = *project.PageSequence().back();
  const auto texts = page.Texts();
  // Requires more than 32 texts per row, so every row's cells and the page's other texts are
  // present before they are checked.
  ASSERT_GT(texts.size(), 32 * TQualitySummary::kRowsPerPage);
  for (int i = 0; i < texts.size(); ++i) {
    const TReportText& t = *texts[i];
    const TInk a = InkOf(t, measurer);
    SCOPED_TRACE(t.Text.toStdString());
    EXPECT_GE(a.left, t.Left - 1e-9);
    EXPECT_LE(a.right, t.Left + t.Width + 1e-9);
    EXPECT_LE(a.bottom, page.PageHeight());
    for (int j = i + 1; j < texts.size(); ++j) {
      const TInk b = InkOf(*texts[j], measurer);
      // Overlap extents: negative or near zero when the boxes are apart or only touch. A pair
      // fails only if both overlaps pass 0.01.
      const double dx = std::min(a.right, b.right) - std::max(a.left, b.left);
      const double dy = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      EXPECT_FALSE(dx > 0.01 && dy > 0.01) << "overlaps \"" << texts[j]->Text.toStdString() << '"';
    }
  }
}

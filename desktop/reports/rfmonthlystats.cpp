/*
 * Lays out the monthly statistics report: a grid per sensor section with one column per day of the
 * month plus a total, one row per statistic, page headings, footers and a review block. Generate
 * first runs CollectStatistics to fill Stats, and quality figures too when a summary is wanted. It
 * then splits the sections into pages of kSectionsPerPage and calls DrawPage for each page, which
 * calls DrawSection per section and AddCellText per figure. DrawSection collects title controls in
 * fTitleControls for DrawPage to raise after the day rules are drawn, and advances
 * fProgressPosition. The finished project goes to Executor when one is set.
 */
#include <algorithm>
#include <cmath>

#include "platform/auditformat.h"
#include "desktop/data/rfdatacollector.h"
#include "platform/datetimeformat.h"
#include "platform/daynumber.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/qualitysummary.h"
#include "desktop/reports/rfdatareporter.h"

namespace {
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr TReportColor kShade = 0xEFEFEF;
// Dimensions are in inches: each statistic row is 0.1 high, each day column 0.3 wide, and the day
// columns start 0.95 from the page's left edge.
constexpr double kRowPitch = 0.1;
constexpr double kDayWidth = 0.3;
constexpr double kCellsLeft = 0.95;
constexpr double kCellPadding = 0.025;  // inches between a statistic and the rules of its cell
// Cell figures start at 6 points and shrink in quarter points, never below 4, to fit their cell.
constexpr double kCellFontSize = 6, kSmallestCellFontSize = 4;
}  // namespace

TRfMonthlyStats::TRfMonthlyStats() { DefineRows(); }

void TRfMonthlyStats::Reset() {
  TRfDataReporter::Reset();
  Rows.clear();
}

// Each row is stored as "label=selector"; DrawSection splits it again and passes the selector to
// FormatValue. The order of the calls here is the order of the rows from top to bottom.
void TRfMonthlyStats::DefineRows() {
  Reset();
  AddRow(QStringLiteral("Ave"), 4);
  AddRow(QStringLiteral("High"), 2);
  AddRow(QStringLiteral("Low"), 3);
  AddRow(QStringLiteral("Stdv"), 5);
  AddRow(QStringLiteral("Count"), 1);
}

void TRfMonthlyStats::AddRow(const QString& label, int selector) {
  Rows.append(label + QLatin1Char('=') + QString::number(selector));
}

// Gives the pages needed for sectionCount sections, rounding up. When the count is an exact
// multiple of kSectionsPerPage the quotient is exact, so two full pages give 2 and no sections
// give 0.
int TRfMonthlyStats::PageTotal(int sectionCount) {
  const int q = sectionCount / kSectionsPerPage + 1;
  return sectionCount % kSectionsPerPage == 0 ? q - 1 : q;
}

void TRfMonthlyStats::Generate(bool force) {
  // With no records nothing is built, unless force asks for an empty run.
  if (RecordCount == 0 && !force) return;
  TQualityFigures* quality = Quality;
  // A summary without caller-supplied figures gets its own, held in fOwnQuality.
  if (QualitySummary && !quality) {
    fOwnQuality = std::make_unique<TQualityFigures>();
    quality = fOwnQuality.get();
  }
  // This must run before the layout, because the section count sets the pages and the progress
  // range.
  CollectStatistics(*Collector, *Stats, Progress, quality);
  const int n = Stats->SectionCount();
  if (Progress) {
    Progress->SetCaption(QStringLiteral("Generating Report"));
    Progress->SetMin(0);
    Progress->SetMax(n);
    Progress->SetPosition(0);
  }
  // DrawSection advances this once per section, up to n.
  fProgressPosition = 0;
  if (AuditNote.isEmpty()) AuditNote = AuditFooterText(Year, Month);
  fProject = std::make_unique<TReportProject>(&Measurer());
  fProject->New();
  // q counts one page too many when n is an exact multiple of kSectionsPerPage. That extra page
  // gets c = 0 and is skipped, as is the single page when n is 0.
  const int q = n / kSectionsPerPage + 1;
  const int pageTotal = PageTotal(n);
  for (int p = 0; p < q; ++p) {
    const int c = p < q - 1 ? kSectionsPerPage : n % kSectionsPerPage;
    if (c == 0) continue;
    TReportPage* page;
    // The first page is looked up in the new project instead of being created. Each later page is
    // created and linked from the page before it through GotoPage.
    if (p == 0) {
      page = fProject->FindPage(QStringLiteral("Report1.Page1"));
    } else {
      page = fProject->CreatePage(QStringLiteral("Page%1").arg(p + 1));
      if (TReportPage* previous = fProject->FindPage(QStringLiteral("Report1.Page%1").arg(p)))
        previous->GotoPage = page;
    }
    page->Name = QStringLiteral("Page%1").arg(p + 1);
    page->Orientation = TPageOrientation::poLandscape;
    DrawPage(page, p, c, pageTotal);
  }
  if (QualitySummary) {
    TQualitySummary summary;
    summary.Year = Year;
    summary.Month = Month;
    summary.GeneratedAt = GeneratedAt;
    summary.DataDigest = DataDigest();
    summary.Append(*fProject, *quality);
  }
  if (Executor) Executor(*fProject);
}

void TRfMonthlyStats::DrawPage(TReportPage* page, int p, int c, int pageTotal) {
  const int days = DaysInMonth();
  const double h = double(ProbeTextHeight(page));
  // With the five rows defined above, a section is 0.53 inches plus one title height h tall.
  const double sectionHeight = Rows.size() * kRowPitch + 0.03 + h;
  // This is the day columns plus the Total column plus the 0.95 label margin: 31 days give 32 ×
  // 0.3 + 0.95 = 10.55 inches.
  const double tableWidth = (days + 1) * kDayWidth + 0.95;
  // A month outside 1 to 12 prints no month name.
  const QString monthName = (Month >= 1 && Month <= 12) ? QString::fromLatin1(kMonthNames[Month - 1]) : QString();

  using J = TFontJustify;
  AddText(page, QStringLiteral("Monthly Temperature Summary"), J::pjCenter, 20, 3.5, 0.2, 6.5);
  AddText(page, monthName + QLatin1Char(' ') + QString::number(Year), J::pjCenter, 16, 3.5, 0.6, 6.5);
  AddText(page, QStringLiteral("Day Of Month"), J::pjLeft, 6, 0.4, 1.0, 0.9);
  const TReportText* sensorId = page->AddText(QStringLiteral("Sensor ID/SN"), J::pjLeft, 6, 0.2, 1.1, 0.9, Measurer());
  // Cleared here so DrawSection fills it with this page's sections only.
  fTitleControls.clear();
  for (int k = 0; k < c; ++k)
    DrawSection(page, kSectionsPerPage * p + k, 0.2, 1.2 + k * sectionHeight, tableWidth, sectionHeight, kRowPitch,
                int(Rows.size()), days);
  for (int d = 1; d <= days; ++d) {
    AddText(page, QString::number(d), J::pjCenter, 6, kCellsLeft + kDayWidth * (d - 1) + 0.05, 1.0, kDayWidth);
    // Each day's rule lies on that column's right edge and runs down through every section on the
    // page.
    AddVLine(page, clGrey, kCellsLeft + kDayWidth * d + 0.01, 1.0, c * sectionHeight + h, 1.0);
  }
  AddText(page, QStringLiteral("Total"), J::pjCenter, 6, kCellsLeft + kDayWidth * days + 0.05, 1.0, kDayWidth);
  const TReportLine* heading = page->AddHLine(clBlack, 0.2, 1.0 + h + 0.025, tableWidth, 1.5);
  const TReportLine* closingLine = page->AddHLine(clBlack, 0.2, 1.2 + c * sectionHeight, tableWidth, 3.0);
  const TRfReportRect closing = closingLine->Rect();
  // The day rules run from the heading to the closing line; each section's
  // title band goes over them, the black rules over the bands, and the
  // heading text over its rule.
  for (const TReportControl* control : fTitleControls) page->MoveToFront(control);
  fTitleControls.clear();
  page->MoveToFront(heading);
  page->MoveToFront(closingLine);
  page->MoveToFront(sensorId);

  const QString pageText = QStringLiteral("Page %1 of %2").arg(p + 1).arg(pageTotal);
  AddText(page, pageText, J::pjRight, 6, 9.5, 0.2, 1.0);
  const TRfReportRect footer = AddText(page, pageText, J::pjRight, 6, 9.5, 8.2, 1.0);
  // When GeneratedAt is set, every page shows that fixed time instead of the current clock.
  const double when = GeneratedAt != 0 ? GeneratedAt : Now();
  AddText(page, QStringLiteral("Report Generated: ") + FormatDateTime(QStringLiteral("yyyy-mmm-dd hh:nn"), when),
          J::pjLeft, 6, 0.2, double(footer.Top), 2.0);
  // Ties a signed printout to the bytes of the data files it was made from.
  AddText(page, QStringLiteral("Data files: ") + DataDigest().left(16), J::pjLeft, 6, 2.4, double(footer.Top), 3.0);
  AddText(page, AuditNote, J::pjLeft, 6, 5.0, double(footer.Top), 4.4);

  // The review block sits under the closing line. Each label is followed by a blank rule to write
  // on, placed from the label's measured rectangle.
  const TRfReportRect reviewed =
      AddText(page, QStringLiteral("Reviewed by:"), J::pjRight, 8, 0.2, double(closing.Bottom) + 0.1, 0.7);
  const TRfReportRect signature = AddHLine(page, clBlack, double(reviewed.Right), double(reviewed.Bottom), 3.0, 0.5);
  const TRfReportRect on =
      AddText(page, QStringLiteral("on:"), J::pjRight, 8, double(signature.Right) + 0.05, double(reviewed.Top), 0.3);
  AddHLine(page, clBlack, double(on.Right), double(on.Bottom), 3.0, 0.5);
  const TRfReportRect problems =
      AddText(page, QStringLiteral("Problems found:"), J::pjRight, 6, 0.2, double(signature.Bottom) + 0.02, 0.6);

  struct TEntryPart {
    const char* text;
    double textWidth;
    double ruleWidth;
  };
  static const TEntryPart kEntry[] = {
      {"Sensor ID/sn:", 0.6, 1.0}, {"day:", 0.2, 0.5}, {"details:", 0.3, 2.5}, {"Resolution:", 0.5, 4.5}};
  // Readings out of range are problems the data already shows: their
  // entries come filled in (sensor, days, counts), the resolution is left
  // to the reviewer.
  const QList<QStringList> found = OutOfRangeEntries(kSectionsPerPage * p, c, 5);
  double y = double(problems.Bottom);
  // All five entry rows are drawn, whether filled or not.
  for (int i = 0; i < 5; ++i) {
    double left = 0.2;
    TRfReportRect rule{};
    for (size_t k = 0; k < std::size(kEntry); ++k) {
      const TEntryPart& part = kEntry[k];
      const TRfReportRect text = AddText(page, QString::fromLatin1(part.text), J::pjRight, 6, left, y, part.textWidth);
      rule = AddHLine(page, clBlack, double(text.Right), double(text.Bottom), part.ruleWidth, 0.5);
      if (i < found.size() && qsizetype(k) < found[i].size())
        AddText(page, found[i][qsizetype(k)], J::pjLeft, 6, double(rule.Left) + 0.03, y, part.ruleWidth);
      // The next field starts 0.05 inches past the end of this field's rule.
      left = double(rule.Right) + 0.05;
    }
    // The row's height is taken from the last rule drawn in it.
    y = double(rule.Bottom) + 0.11;
  }
}

// Builds entries for sections first to first + count − 1 that have readings out of range in the
// month (day 0), at most `most` of them. Each entry holds the serial, the days and the details.
QList<QStringList> TRfMonthlyStats::OutOfRangeEntries(int first, int count, int most) const {
  QList<QStringList> entries;
  int more = 0;
  for (int i = first; i < first + count && i < Stats->SectionCount(); ++i) {
    const TRFDataStats* month = Stats->StatsFor(i, 0);
    if (!month || month->OutOfRange <= 0) continue;
    // Sections beyond the limit are only counted; that count is added to the last entry's details.
    if (entries.size() == most) {
      ++more;
      continue;
    }
    QStringList days, counts;
    // Day 0 holds the month as a whole, so the days start at 1.
    for (int d = 1; d < TRfDataSection::kDays; ++d) {
      const TRFDataStats* a = Stats->StatsFor(i, d);
      if (!a || a->OutOfRange <= 0) continue;
      days << QString::number(d);
      counts << QStringLiteral("%1 on day %2").arg(a->OutOfRange).arg(d);
    }
    // Humidity sections carry the "Z" letter at the end of their key.
    const QString channel = Stats->SectionKey(i).endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)
                                ? QStringLiteral("humidity")
                                : QStringLiteral("temperature");
    // The fields are short: a long run of days is given by its ends.
    const bool few = days.size() <= 3;
    // For example, days 3 and 7 with 2 and 1 readings and a month count of 3 give "3, 7" and "3
    // humidity readings out of range (2 on day 3, 1 on day 7)". Days 2, 5, 9 and 12 give "2-12"
    // and "(on 4 days)".
    entries.append(
        {QString::number(Stats->SectionSerial(i)),
         few ? days.join(QStringLiteral(", ")) : days.first() + QLatin1Char('-') + days.last(),
         QStringLiteral("%1 %2 readings out of range (%3)")
             .arg(month->OutOfRange)
             .arg(channel, few ? counts.join(QStringLiteral(", ")) : QStringLiteral("on %1 days").arg(days.size()))});
  }
  if (more > 0 && !entries.isEmpty())
    entries.last()[2] += QStringLiteral("; %1 more sensor(s) on this page with readings out of range").arg(more);
  return entries;
}

void TRfMonthlyStats::DrawSection(TReportPage* page, int i, double left, double top, double width, double height,
                                  double rowPitch, int rowCount, int days) {
  if (Progress) {
    Progress->SetCaption(Stats->SectionTitle(i));
    Progress->SetPosition(++fProgressPosition);
  }
  // Shading alternates by the section's overall index, which keeps counting across pages.
  if (i % 2 == 0) AddRect(page, kShade, left, top, width, height);
  double y0 = top + 0.01;
  // Only an index within the collector gets a title, a title band and a label rule.
  if (i < Stats->SectionCount()) {
    const TReportText* titleText =
        page->AddText(Stats->SectionTitle(i), TFontJustify::pjLeft, 8, left, top + 0.01, 0.7, Measurer());
    const TRfReportRect title = titleText->Rect();
    const double titleHeight = double(title.Bottom - title.Top);
    // The title's band across the table, in the section's own shade.
    fTitleControls.push_back(
        page->AddRect(i % 2 == 0 ? kShade : clWhite, left, top, width, double(title.Bottom) - top));
    // Both the band and the title text go into fTitleControls so that DrawPage can bring them in
    // front of the day rules drawn after this.
    fTitleControls.push_back(titleText);
    // This rule separates the row labels from the day cells and runs from under the title to the
    // bottom of the section.
    AddVLine(page, clBlack, kCellsLeft, double(title.Bottom), height - titleHeight, 1.5);
    y0 = double(title.Bottom) + 0.01;
  }
  QList<int> selectors;
  for (int s = 0; s < rowCount && s < Rows.size(); ++s) {
    const QString& row = Rows[s];
    const int eq = row.indexOf(QLatin1Char('='));
    AddText(page, row.left(eq), TFontJustify::pjRight, 6, 0.55, y0 + rowPitch * s, 0.3);
    selectors.append(row.mid(eq + 1).toInt());
  }
  auto cells = [&](const TRFDataStats* a, double x) {
    // A day with no counted values leaves its cells blank.
    if (!a || a->Count <= 0) return;
    for (int s = 0; s < selectors.size(); ++s)
      AddCellText(page, a->FormatValue(quint8(selectors[s])), x, y0 + rowPitch * s);
  };
  for (int d = 1; d <= days; ++d) cells(Stats->StatsFor(i, d), kCellsLeft + kDayWidth * (d - 1));
  // Day 0 fills the Total column.
  cells(Stats->StatsFor(i, 0), kCellsLeft + kDayWidth * days);
}

void TRfMonthlyStats::AddCellText(TReportPage* page, const QString& text, double left, double top) {
  // 0.3 − 2 × 0.025 leaves 0.25 inches of room for the text.
  const double room = kDayWidth - 2 * kCellPadding;
  double size = kCellFontSize;
  const double width = Measurer().TextWidth(text, size);
  if (width > room) {
    // Glyph widths do not scale exactly with the size: step down until it fits.
    size = std::max(kSmallestCellFontSize, std::floor(size * room / width * 4) / 4);
    while (size > kSmallestCellFontSize && Measurer().TextWidth(text, size) > room) size -= 0.25;
  }
  page->AddText(text, TFontJustify::pjRight, size, left, top, kDayWidth, Measurer())->Padding = kCellPadding;
}

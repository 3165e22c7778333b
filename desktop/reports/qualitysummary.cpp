/*
 * Draws the quality summary pages of a monthly report: one landscape page per kRowsPerPage
 * transmitters, appended after the report's existing pages and chained to them through GotoPage.
 * Each page states how MKT and completeness are defined, then draws a table with the serial
 * number, name, month MKT, warmest day, month completeness and one shaded cell per day. Positions
 * are in inches on fixed columns; the day columns split the width from kDaysLeft to kRight into
 * 31. StoredQualitySettings reads the activation and interval from the configuration and keeps the
 * defaults for values it cannot use.
 */
#include "desktop/reports/qualitysummary.h"

#include <cmath>
#include <iterator>
#include <map>
#include <vector>

#include "common/sondelsettings.h"
#include "platform/datetimeformat.h"
#include "platform/daynumber.h"

namespace {
using J = TFontJustify;

// Landscape Letter, inches. The fixed columns, then one column per day up to
// the right edge the page number ends at.
constexpr double kLeft = 0.2, kRight = 10.5;
constexpr double kSerialLeft = kLeft, kSerialWidth = 0.65;
constexpr double kNameLeft = 0.85, kNameWidth = 1.15;
constexpr double kMktLeft = 2.0, kMktWidth = 0.5;
constexpr double kWarmestLeft = 2.5, kWarmestWidth = 0.75;
constexpr double kMonthLeft = 3.25, kMonthWidth = 0.55;
constexpr double kDaysLeft = 3.8;
// (10.5 − 3.8) / 31 gives about 0.216 inch per day. Shorter months end their table before kRight,
// since tableRight uses the month's own day count.
constexpr double kDayWidth = (kRight - kDaysLeft) / 31;
constexpr double kRowPitch = 0.17;
constexpr double kPadding = 0.03;
constexpr double kBeforeDaysPadding = 0.08;  // clear of the rule before the days
constexpr double kTextSize = 7, kSmallSize = 6;

constexpr TReportColor kRowShade = 0xF2F2F2;
// Used only to show ΔH in kJ/mol; for example, 10000 K × 8.314 / 1000 gives about 83.14.
constexpr double kGasConstant = 8.314462618;  // J/(mol·K)

// 'g' drops trailing zeros, so 10000 prints as "10000" and 288.0 as "288".
QString Plain(double v, int precision) { return QString::number(v, 'g', precision); }

// An MKT in °C with one decimal ("-0.0" shown as "0.0").
QString MktText(double celsius) { return QString::number(std::fabs(celsius) < 0.05 ? 0.0 : celsius, 'f', 1); }

// The completeness shading of a cell; white (none) at 100 % and above.
TReportColor ShadeFor(double percent) {
  // Two bands below full: under kQualityWellShort, and from there up to just under 100. The 1e-9
  // lets a figure a rounding step below 100 count as full.
  if (percent < kQualityWellShort) return kQualityMissing;
  if (percent < 100 - 1e-9) return kQualityShort;
  return clWhite;
}

// Drops one character at a time from the end until the text plus the ellipsis fits. If even the
// ellipsis alone is too wide, only the ellipsis is returned.
QString Elided(const QString& text, double width, double size, const TTextMeasurer& m) {
  if (m.TextWidth(text, size) <= width) return text;
  QString cut = text;
  while (!cut.isEmpty() && m.TextWidth(cut + QChar(0x2026), size) > width) cut.chop(1);
  return cut + QChar(0x2026);
}

TReportPage* Writable(TReportProject& project, const TReportPage* page) {
  // PageSequence hands out const pages, so the same page is found again by its report-qualified
  // name. When it is not found the result is null, and Append then links nothing to the first
  // summary page.
  return project.FindPage(project.ReportName() + QLatin1Char('.') + page->Name);
}
}  // namespace

int TQualitySummary::PageTotal(int transmitters) {
  // A ceiling division. No transmitters still gives one page, which carries the "no readings"
  // message.
  return transmitters <= 0 ? 1 : (transmitters + kRowsPerPage - 1) / kRowsPerPage;
}

QString TQualitySummary::DayText(double percent) {
  // Zero or less shows an en dash. Otherwise the value is floored, so 99.6 shows 99 and only a
  // complete day shows 100.
  if (percent <= 0) return QStringLiteral("\u2013");
  return QString::number(std::floor(percent + 1e-9), 'f', 0);
}

QString TQualitySummary::MonthText(double percent) {
  // Floors to one decimal, so 99.96 shows "99.9" rather than rounding up to 100.0.
  return QString::number(std::floor(percent * 10 + 1e-9) / 10, 'f', 1);
}

int TQualitySummary::Append(TReportProject& project, const TQualityFigures& figures) const {
  const QList<const TReportPage*> chain = project.PageSequence();
  TReportPage* previous = chain.isEmpty() ? nullptr : Writable(project, chain.back());
  const int rows = int(figures.Transmitters.size());
  const int total = PageTotal(rows);
  for (int p = 0; p < total; ++p) {
    TReportPage* page = project.CreatePage(QStringLiteral("Summary%1").arg(p + 1));
    page->Orientation = TPageOrientation::poLandscape;
    if (previous) previous->GotoPage = page;
    previous = page;
    // The last page gets the remaining rows; for example, with 10 per page and 23 transmitters,
    // page 3 draws rows 20 to 22.
    DrawPage(*page, project, figures, p * kRowsPerPage, std::min(kRowsPerPage, rows - p * kRowsPerPage), p, total);
  }
  return total;
}

void TQualitySummary::DrawPage(TReportPage& page, const TReportProject& project, const TQualityFigures& figures,
                               int first, int count, int p, int pageTotal) const {
  const TTextMeasurer& m = project.Measurer();
  const int days = DaysInAMonth(Year, Month);
  const double dayWidth = kDayWidth;
  const double tableRight = kDaysLeft + dayWidth * days;
  const double h = m.TextHeight(kTextSize), hSmall = m.TextHeight(kSmallSize);
  auto text = [&](const QString& s, J justify, double size, double left, double top, double width) {
    return page.AddText(s, justify, size, left, top, width, m);
  };

  text(QStringLiteral("Quality Summary"), J::pjCenter, 20, 3.5, 0.2, 6.5);
  text(LongMonthName(Month) + QLatin1Char(' ') + QString::number(Year), J::pjCenter, 16, 3.5, 0.6, 6.5);

  const TQualitySettings& s = figures.Settings;
  // The same fallback for an interval of 0 or less as in TQualityFigures::Completeness, so the
  // stated expectation matches the figures.
  const int interval = s.IntervalMinutes > 0 ? s.IntervalMinutes : 1;
  const double expected = 1440.0 / interval;
  text(QStringLiteral(
           "MKT: mean kinetic temperature of the valid temperature readings, in \u00B0C, with "
           "\u0394H/R = %1 K (\u0394H = %2 kJ/mol); warmest day: the highest MKT of a single day, and that day.")
           .arg(Plain(s.ActivationOverR, 10), QString::number(s.ActivationOverR * kGasConstant / 1000, 'f', 2)),
       J::pjLeft, kTextSize, kLeft, 1.0, kRight - kLeft);
  text(QStringLiteral("Completeness: scans with a valid reading as a percentage of the %1 scans a day that a logging "
                      "interval of %2 minute%3 expects; the month's figure counts every day of the month.")
           .arg(Plain(expected, 6))
           .arg(interval)
           .arg(interval == 1 ? QString() : QStringLiteral("s")),
       J::pjLeft, kTextSize, kLeft, 1.0 + h + 0.02, kRight - kLeft);

  // Heading: a caption over the day columns, then the column names.
  const double captionTop = 1.0 + 2 * (h + 0.02) + 0.12;
  const double headTop = captionTop + hSmall + 0.02;
  text(QStringLiteral("Completeness of each day of the month (%)"), J::pjCenter, kSmallSize, kDaysLeft, captionTop,
       tableRight - kDaysLeft);
  text(QStringLiteral("Sensor ID/SN"), J::pjLeft, kSmallSize, kSerialLeft, headTop, kSerialWidth);
  text(QStringLiteral("Name"), J::pjLeft, kSmallSize, kNameLeft, headTop, kNameWidth);
  text(QStringLiteral("MKT \u00B0C"), J::pjRight, kSmallSize, kMktLeft, headTop, kMktWidth)->Padding = kPadding;
  text(QStringLiteral("Warmest day"), J::pjRight, kSmallSize, kWarmestLeft, headTop, kWarmestWidth)->Padding = kPadding;
  text(QStringLiteral("Month %"), J::pjRight, kSmallSize, kMonthLeft, headTop, kMonthWidth)->Padding =
      kBeforeDaysPadding;
  for (int d = 1; d <= days; ++d)
    text(QString::number(d), J::pjCenter, kSmallSize, kDaysLeft + dayWidth * (d - 1), headTop, dayWidth);
  const double rowsTop = headTop + hSmall + 0.04;

  // Only the single page of an empty figures set has no rows.
  if (count <= 0) {
    page.AddHLine(clBlack, kLeft, rowsTop - 0.02, tableRight - kLeft, 1.5);
    text(QStringLiteral("No valid temperature readings in this month."), J::pjLeft, kTextSize, kLeft, rowsTop + 0.05,
         4.0);
  } else {
    std::vector<std::map<int32_t, TTransmitterQuality>::const_iterator> rows;
    // Rows follow map order, which is ascending serial number, starting at the page's first index.
    for (auto it = std::next(figures.Transmitters.begin(), first); int(rows.size()) < count; ++it) rows.push_back(it);
    auto rowTop = [&](int r) { return rowsTop + r * kRowPitch; };
    auto dayPercent = [&](const TTransmitterQuality& q, int d) {
      const auto v = q.Valid.find(d);
      return v == q.Valid.end() ? 0.0 : figures.Completeness(v->second);
    };
    // Backgrounds first, rules and texts over them.
    for (int r = 0; r < count; ++r) {
      // The stripe parity uses the overall row index, so the alternation carries on across pages.
      if ((first + r) % 2 == 1) page.AddRect(kRowShade, kLeft, rowTop(r), tableRight - kLeft, kRowPitch);
      for (int d = 1; d <= days; ++d)
        if (const TReportColor shade = ShadeFor(dayPercent(rows[size_t(r)]->second, d)); shade != clWhite)
          page.AddRect(shade, kDaysLeft + dayWidth * (d - 1), rowTop(r), dayWidth, kRowPitch);
    }
    // Draws days+1 rules. The first, black and heavier, is the left edge of the day columns that
    // kBeforeDaysPadding keeps the month percentage clear of.
    for (int d = 0; d <= days; ++d)
      page.AddVLine(d == 0 ? clBlack : clGrey, kDaysLeft + dayWidth * d, rowsTop - 0.02, count * kRowPitch + 0.02,
                    d == 0 ? 1.0 : 0.5);
    for (int r = 0; r < count; ++r) {
      const double top = rowTop(r) + (kRowPitch - h) / 2, dayTop = rowTop(r) + (kRowPitch - hSmall) / 2;
      const int32_t serial = rows[size_t(r)]->first;
      const TTransmitterQuality& q = rows[size_t(r)]->second;
      text(QString::number(serial), J::pjLeft, kTextSize, kSerialLeft, top, kSerialWidth);
      text(Elided(q.Name, kNameWidth - kPadding, kTextSize, m), J::pjLeft, kTextSize, kNameLeft, top, kNameWidth);
      const auto month = q.Mkt.find(0);
      const bool hasMkt = month != q.Mkt.end() && month->second.Count > 0;
      text(hasMkt ? MktText(month->second.Value(s.ActivationOverR)) : QStringLiteral("\u2013"), J::pjRight, kTextSize,
           kMktLeft, top, kMktWidth)
          ->Padding = kPadding;
      // The first day with readings sets the starting value, and later days replace it only when
      // strictly warmer, so a tie keeps the earlier day.
      int warmestDay = 0;
      double warmest = 0;
      for (const auto& [day, sum] : q.Mkt)
        if (day >= 1 && sum.Count > 0 && (warmestDay == 0 || sum.Value(s.ActivationOverR) > warmest)) {
          warmestDay = day;
          warmest = sum.Value(s.ActivationOverR);
        }
      text(warmestDay ? QStringLiteral("%1 (%2)").arg(MktText(warmest)).arg(warmestDay) : QStringLiteral("\u2013"),
           J::pjRight, kTextSize, kWarmestLeft, top, kWarmestWidth)
          ->Padding = kPadding;
      int valid = 0;
      // Valid scans of days 1..days are summed. Completeness gives them as a percentage of one
      // day's expected scans, and dividing by the days averages over the whole month, with days
      // that have no scans counted as 0. For example, in a 30-day month expecting 288 scans a day,
      // 4320 valid scans give 1500 / 30 = 50.0.
      for (const auto& [day, n] : q.Valid) valid += day >= 1 && day <= days ? n : 0;
      text(MonthText(days > 0 ? figures.Completeness(valid) / days : 0), J::pjRight, kTextSize, kMonthLeft, top,
           kMonthWidth)
          ->Padding = kBeforeDaysPadding;
      for (int d = 1; d <= days; ++d)
        text(DayText(dayPercent(q, d)), J::pjCenter, kSmallSize, kDaysLeft + dayWidth * (d - 1), dayTop, dayWidth);
    }
    page.AddHLine(clBlack, kLeft, rowsTop - 0.02, tableRight - kLeft, 1.5);
    const double bottom = rowsTop + count * kRowPitch;
    page.AddHLine(clBlack, kLeft, bottom, tableRight - kLeft, 1.5);

    // Legend of the shading.
    const double legendTop = bottom + 0.12;
    double x = kLeft;
    for (const auto& [shade, label] :
         {std::pair{kQualityShort, QStringLiteral("below 100 %")},
          std::pair{kQualityMissing,
                    QStringLiteral("below %1 %, or \u2013 no valid reading that day").arg(kQualityWellShort)}}) {
      page.AddRect(shade, x, legendTop, 0.25, hSmall);
      text(label, J::pjLeft, kSmallSize, x + 0.3, legendTop, 3.0);
      // Each swatch is followed by its label, and x moves past the measured label so the second
      // legend item starts after the first.
      x += 0.3 + m.TextWidth(label, kSmallSize) + 0.3;
    }
  }

  const QString pageText = QStringLiteral("Summary page %1 of %2").arg(p + 1).arg(pageTotal);
  text(pageText, J::pjRight, kSmallSize, 9.5, 0.2, 1.0);
  // The footer's returned Top aligns the generation time and the digest on the same line.
  const TReportText* footer = text(pageText, J::pjRight, kSmallSize, 9.5, 8.2, 1.0);
  // A nonzero GeneratedAt fixes the stamp. Otherwise the current time is read separately for each
  // page.
  const double when = GeneratedAt != 0 ? GeneratedAt : Now();
  text(QStringLiteral("Report Generated: ") + FormatDateTime(QStringLiteral("yyyy-mmm-dd hh:nn"), when), J::pjLeft,
       kSmallSize, 0.2, footer->Top, 2.0);
  text(QStringLiteral("Data files: ") + DataDigest.left(16), J::pjLeft, kSmallSize, 2.4, footer->Top, 3.0);
}

TQualitySettings StoredQualitySettings(const TRfConfiguration& settings) {
  TQualitySettings s;
  const double activation = settings.ReportMktActivation();
  // Only a positive, finite activation replaces the default; an interval is accepted from 1 to
  // 1440 minutes, one day.
  if (activation > 0 && std::isfinite(activation)) s.ActivationOverR = activation;
  const int interval = settings.ReportLogInterval();
  if (interval >= 1 && interval <= 1440) s.IntervalMinutes = interval;
  return s;
}

#pragma once
// The quality summary of a monthly report: pages after the report's own that
// show per temperature transmitter the month's mean kinetic temperature and
// completeness, and the completeness of every day, so a reviewer sees at
// once where readings are missing. The report's pages stay as they are.

#include <QString>

#include "desktop/reports/qualityfigures.h"
#include "desktop/reports/reportmodel.h"

class TRfConfiguration;

// Shading of a day's completeness cell: short of 100 %, and below 90 % or
// without a valid reading at all.
inline constexpr TReportColor kQualityShort = 0xFFE2A0;
inline constexpr TReportColor kQualityMissing = 0xF5B0B0;
inline constexpr double kQualityWellShort = 90;

class TQualitySummary {
 public:
  quint16 Year = 0;
  quint16 Month = 0;
  double GeneratedAt = 0;  // the time printed as "Report Generated:"; now when 0
  QString DataDigest;      // hex SHA-256 of the data files; the footer shows its start

  static constexpr int kRowsPerPage = 34;
  static int PageTotal(int transmitters);

  // Adds the pages after the last page of the project's goto-page chain and
  // answers how many it added (at least one: a month without temperature
  // readings says so).
  int Append(TReportProject& project, const TQualityFigures& figures) const;

  // A day's or the month's completeness as printed: cut, not rounded, so a
  // day with a single scan missing never shows 100.
  static QString DayText(double percent);
  static QString MonthText(double percent);

 private:
  void DrawPage(TReportPage& page, const TReportProject& project, const TQualityFigures& figures, int first, int count,
                int pageIndex, int pageTotal) const;
};

// The activation and logging interval of the settings store, with the
// defaults for values out of range.
TQualitySettings StoredQualitySettings(const TRfConfiguration& settings);

#pragma once
// Reports over one month of data files: the abstract reporter with its
// drawing operations on a report page, and the monthly statistics report.

#include <QStringList>
#include <functional>
#include <memory>

#include "desktop/reports/datafilecheck.h"
#include "desktop/reports/datafiledigest.h"
#include "desktop/reports/qualityfigures.h"
#include "desktop/reports/reportmodel.h"
#include "desktop/reports/rfdatastatscollector.h"

class TRfDataCollector;
class TRfProgress;
struct TQualityFigures;

class TRfDataReporter {
 public:
  TRfDataReporter();
  virtual ~TRfDataReporter();
  TRfDataReporter(const TRfDataReporter&) = delete;
  TRfDataReporter& operator=(const TRfDataReporter&) = delete;

  QStringList Files;       // data-file names of the receiver being read
  qint32 RecordCount = 0;  // scans read for this report, all receivers
  quint16 Year = 0;
  quint16 Month = 0;
  TRfProgress* Progress = nullptr;  // not owned
  std::unique_ptr<TRfDataCollector> Collector;
  std::unique_ptr<TRfDataStatsCollector> Stats;

  virtual void Reset() {}
  virtual void Generate(bool force) = 0;

  // Reads the receiver's files of every day of the month into the collector.
  void AddReceiver(const QString& receiverId);

  // "2008-03\2008-mar-07_R12.drc": relative to the data path.
  static QString DataFileName(int year, int month, int day, const QString& receiverId);
  int DaysInMonth() const;

  // Drawing operations; each answers the placed control's box in inches.
  TRfReportRect AddText(TReportPage* page, const QString& text, TFontJustify justify, double fontSize, double left,
                        double top, double width);
  TRfReportRect AddHLine(TReportPage* page, TReportColor color, double left, double top, double width,
                         double lineWidth);
  TRfReportRect AddVLine(TReportPage* page, TReportColor color, double left, double top, double height,
                         double lineWidth);
  TRfReportRect AddRect(TReportPage* page, TReportColor fillColor, double left, double top, double width,
                        double height);
  long double ProbeTextHeight(TReportPage* page);

  // Text sizes for the layout; the renderer's measurer in programs.
  void SetTextMeasurer(const TTextMeasurer* measurer) { fMeasurer = measurer; }
  const TTextMeasurer& Measurer() const;

  // Runs a finished report project: preview, print or write it. Without one
  // the project is only kept (Project()).
  std::function<void(const TReportProject&)> Executor;
  const TReportProject* Project() const { return fProject.get(); }

  // Paths of the data files read, in reading order, and their digest.
  const QStringList& DataFilesRead() const { return fDataFilesRead; }
  // What was found wrong with each of them, in the same order.
  const QList<TDataFileCheck>& DataFileChecks() const { return fFileChecks; }
  QString DataDigest() const { return fDigest.Hex(); }

 protected:
  std::unique_ptr<TReportProject> fProject;

 private:
  const TTextMeasurer* fMeasurer = nullptr;
  QStringList fDataFilesRead;
  QList<TDataFileCheck> fFileChecks;
  TDataFileDigest fDigest;
};

class TRfMonthlyStats : public TRfDataReporter {
 public:
  TRfMonthlyStats();

  QStringList Rows;  // "Ave=4": label, "=", statistic selector

  void Reset() override;
  void DefineRows();
  void AddRow(const QString& label, int selector);
  void Generate(bool force) override;
  void DrawSection(TReportPage* page, int sectionIndex, double left, double top, double width, double height,
                   double rowPitch, int rowCount, int days);

  // Sections per page and the page total printed ("Page 1 of N").
  static constexpr int kSectionsPerPage = 8;
  static int PageTotal(int sectionCount);

  // The time printed as "Report Generated:"; now when not set (tests fix it).
  double GeneratedAt = 0;
  // Filled by the statistics walk when set (not owned).
  TQualityFigures* Quality = nullptr;
  // The footer's word on the audit trail; checked when the report is made
  // unless set (tests fix it).
  QString AuditNote;

  // Quality summary pages after the report's own, off by default: drawn from
  // Quality, or from figures of the report's own (default activation and
  // interval) when Quality is not set.
  bool QualitySummary = false;

 private:
  void DrawPage(TReportPage* page, int pageIndex, int sectionsOnPage, int pageTotal);
  // The filled-in "Problems found" entries of sections first..first+count-1
  // with readings out of range (sensor, days, details), at most most of them.
  QList<QStringList> OutOfRangeEntries(int first, int count, int most) const;
  // A statistic in its day cell, smaller when it would not fit between the rules.
  void AddCellText(TReportPage* page, const QString& text, double left, double top);
  int fProgressPosition = 0;
  std::unique_ptr<TQualityFigures> fOwnQuality;
  // Section title bands and titles of the page being drawn: painted over the
  // day rules, which the layout draws after the sections.
  std::vector<const TReportControl*> fTitleControls;
};

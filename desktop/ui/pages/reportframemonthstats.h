#pragma once
// Settings of the monthly report: a month folder, receivers, "Generate Report"
// into a print preview (print, or save as PDF from there). The month is read
// and the report laid out on a worker thread; the button cancels meanwhile.
#include <QFrame>
#include <functional>
#include <memory>

#include "desktop/reports/monthstatssettings.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;
class QSpinBox;
class TNVProgressBar;
class TProgressMirror;
class TReportProject;
class TWorkProgress;

class TreportFrameMonthStats : public QFrame {
  Q_OBJECT
 public:
  explicit TreportFrameMonthStats(QWidget* parent = nullptr);
  ~TreportFrameMonthStats() override;

  void RefreshView();
  void LoadMonths();
  void UpdateButtons();
  void cbMonthPickSelect();
  void btnFileListRefreshClick();
  void btnSelectAllClick();
  void btnSelectNoneClick();
  // Starts the report, or cancels the one being made.
  void btnGenerateClick();
  bool Generating() const { return fGenerating != nullptr; }

  QString MonthFolder;
  int Year = 0;
  int Month = 0;

  QComboBox* cbMonthPick;
  QListWidget* lbRcvrs;
  QPushButton* btnFileListRefresh;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;
  QPushButton* btnGenerate;
  // The quality summary pages and the logging interval their completeness
  // expects, kept in the settings store.
  QCheckBox* chkbxQualitySummary;
  QSpinBox* seLogInterval;
  TNVProgressBar* pbProgress;

  // Shows a generated report: a print preview with printing and "Save as PDF".
  // Tests replace it to look at the pages.
  static std::function<void(const TReportProject&, QWidget* parent)> PreviewHook;
  static void PreviewReport(const TReportProject& project, QWidget* parent);
  // The preview dialog itself (not shown); the project must outlive it.
  static QDialog* CreatePreview(const TReportProject& project, QWidget* parent);
  // "Save as PDF" of the preview; true when written.
  static bool SaveReportAsPdf(const TReportProject& project, QWidget* parent);

 signals:
  // The report ended: shown (after its preview closed), failed or cancelled.
  void GenerateEnded();

 private:
  void SetGeneratingControls(bool generating);
  TMonthStatsSettings fSettings;
  std::shared_ptr<TWorkProgress> fGenerating;  // while a report is made
  TProgressMirror* fMirror;
};

#pragma once
// "Report Selector": the list of reports; a double click shows the chosen
// report's settings frame beside the list. The one report is "Monthly Stats".
#include "desktop/ui/framebase.h"

class QListWidget;
class QWidget;

// The settings frame of one kind of report.
class TRfReporterLayout {
 public:
  virtual ~TRfReporterLayout() = default;
  virtual void ShowSettings(QWidget* parent) = 0;
};

class TRFMonthlyStatsLayout : public TRfReporterLayout {
 public:
  // Reuses the frame named "reportFrameMonthStats" under parent, or makes it.
  void ShowSettings(QWidget* parent) override;
};

class TFrameReportSelectorView : public TframeBase {
  Q_OBJECT
 public:
  explicit TFrameReportSelectorView(QWidget* owner = nullptr);

  QString GetCaption() override;
  void Initialize() override;
  void Finalize() override;

  void lbReportsDblClick();

  QListWidget* lbReports;
  QWidget* pnlReportSettings;
};

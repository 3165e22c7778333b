#pragma once
// The chart page: stored data of the days chosen on the data selector, or the
// live view, which loads the files the service is writing and then adds the
// receivers' current readings at every refresh of the window.
#include <QFutureWatcher>
#include <QStringList>
#include <memory>

#include "desktop/reports/chartseries.h"
#include "desktop/ui/framebase.h"
#include "desktop/ui/workoutcome.h"
#include "platform/daynumber.h"

class QAction;
class QComboBox;
class QCustomPlot;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPrinter;
class QPushButton;
class QSplitter;
class QToolBar;
class QWidget;
class TNVProgressBar;
class TQCPChart;
class TProgressMirror;
class TWorkProgress;
struct TChartLoadJob;

// What a load of the chart came to.
struct TChartLoadOutcome : TWorkOutcome {
  int Shown = 0;  // series shown
  TChartSeriesList Series;
};

class TframeChartView : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeChartView(QWidget* owner = nullptr);
  ~TframeChartView() override;

  QString GetCaption() override;
  void Initialize() override;
  void Finalize() override;
  bool CanHide() override;
  bool Activate() override;
  void Refresh(bool full) override;
  void ServiceStatusChanged() override;

  // Loads Files in place (the live view's few files, a day step); number of
  // series shown. Reading errors are thrown as ERfError.
  int LoadData(bool withProgress);
  // Loads Files on a worker thread with progress on Progress; Loaded follows.
  void StartLoad();
  // Asks a running load to stop; Loaded follows with cancelled set.
  void CancelLoad();
  bool Loading() const { return fLoad.isRunning() || fLoadProgress != nullptr; }
  void StartLive(bool live);
  // The window's "View Live Data": temperature and humidity, live; true when it shows data.
  Q_INVOKABLE bool StartLiveView();
  void ClearSeries();
  void SetViewDate(TDateTime date) { ViewDate = date; }
  void LiveUpdate();
  void TrimLive();
  void UpdateNavButtons();
  // "<<" and ">>": one day back or on, across the turn of a year.
  void StepDay(int days);
  // Draws the chart on a printer (print preview and printing).
  void PrintChart(QPrinter* printer);
  // "Print": the print preview.
  void PrintPreview();

  bool Live = false;
  TChartSeriesList SeriesList;
  QStringList LiveReceivers;
  QStringList LiveFiles;
  QStringList KnownReceivers;
  TNVProgressBar* Progress = nullptr;  // not owned
  TDateTime ViewDate = 0;
  int Year = 0;
  int Julian = 0;
  QString ReceiverName;
  bool ShowTemperature = false;
  bool ShowHumidity = false;
  bool ShowSystem = false;
  bool ShowConductivity = false;
  QStringList Files;
  QStringList SeriesActivity;  // "title=1" / "title=0"
  int Interval = 0;
  int StartHour = 0, StartMinute = 0, EndHour = 0, EndMinute = 0;

  QCustomPlot* Chart1;
  QWidget* pnlLegend;
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;
  QListWidget* ChartListBox1;
  QComboBox* cbTheme;
  QSplitter* splttrChartDetails;
  QWidget* pnlNavigate;
  QPushButton* btnPrior;
  QPushButton* btnNext;
  QToolBar* tcChart;
  QMenu* mnuChart;
  QAction* miShowNavigationBar;
  QAction* miLiveviewInterval;
  QAction* miPrint;

  TQCPChart* Chart() const { return fChart.get(); }
  // Series titles in the legend list, in order, and whether each is ticked.
  QStringList LegendTitles() const;

 signals:
  // A StartLoad ended: series shown, whether it was cancelled, a reading error.
  void Loaded(int shown, bool cancelled, const QString& error);

 private:
  void MergeMenu(bool merge);
  void HideLegendSection();
  void FillLegend();
  void LegendItemChanged(QListWidgetItem* item);
  void SelectAllSeries(bool on);
  void ShowNavigationBar(bool show);
  void ApplyLegendWidth();
  bool eventFilter(QObject* watched, QEvent* event) override;
  TChartLoadJob LoadJob() const;
  void BeginLoad();
  int FinishLoad(const TChartLoadOutcome& outcome);
  void LoadEnded();
  // Waits for a running load to let go of the chart (the page is going).
  void StopLoad();
  void SetLoadingControls(bool loading);

  std::unique_ptr<TQCPChart> fChart;
  QByteArray fTxTable;  // room for 32 channel records
  bool fFillingLegend = false;
  QFutureWatcher<TChartLoadOutcome> fLoad;
  std::shared_ptr<TWorkProgress> fLoadProgress;
  TProgressMirror* fMirror;
};

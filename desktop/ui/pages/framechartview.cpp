/*
 * Shows collected readings on a QCustomPlot, through the TQCPChart model in fChart, with a
 * tickable legend list, day stepping, a Chart menu merged into the window's menu bar, and
 * printing. Every load runs BeginLoad, then RunChartLoad, then FinishLoad. LoadData does this in
 * place; StartLoad runs the reading on a worker thread and ends in LoadEnded, which emits Loaded.
 * While a worker load runs, the chart's series belong to it, so the controls are disabled and
 * StopLoad waits for it before the page tears anything down. In live mode, StartLive loads the
 * files the service is writing. Each window Refresh then calls LiveUpdate to add one point per
 * series from the receivers' transmitter tables, and TrimLive keeps only the configured number of
 * points. SeriesActivity remembers which titles the user unticked, so the next load keeps them
 * off.
 */
#include "desktop/ui/pages/framechartview.h"

#include "desktop/ui/pages/frmintervalselect.h"
#include "desktop/ui/pages/qcpchart.h"

#include "common/sondeldevconst.h"
#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/rfdataexport.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "nvlib/nvdateutils.h"
#include "desktop/ui/serviceloss.h"
#include "desktop/ui/servicewatch.h"
#include "desktop/ui/workprogress.h"
#include "nvlib/nvutils.h"
#include "nvlib/widgets/nvprogress.h"
#include "platform/datetimeformat.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QSet>
#include <cstring>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {
// Size of one channel record in a transmitter table. fTxTable's size, the size asked of
// GetTransmitterTable and each record's offset are multiples of it.
constexpr int kTxRecordSize = int(sizeof(TTxMod));

// The service names the files it writes without their folder. Files kept in
// month folders ("2026-12\2026-dec-13_R1.drc") are asked for with the folder
// of the date their name begins with, unless the name is found as it is.
QString LiveFileName(const QString& name) {
  // A name that already carries a folder, with either separator, is returned as given.
  if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))) return name;
  // The month-folder form is only a fallback: a name present directly in the data folder stays as
  // it is.
  if (QFileInfo::exists(QDir(gSondelSettings->DataPath()).filePath(name))) return name;
  static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
  // Characters 5 to 7 are looked up as a month abbreviation, ignoring case. For
  // "2026-dec-13_R1.drc", mid(5,3) is "dec", at index 11, so month is 12. Text that is not a month
  // gives index -1, so month is 0 and the check below returns the name unchanged.
  const int month = int(months.indexOf(name.mid(5, 3).toLower())) + 1;
  bool yearOk = false;
  name.left(4).toInt(&yearOk);
  // The name must start with "yyyy-mmm-": a numeric year, a known month and dashes at positions 4
  // and 8. The example name passes all checks, so it gets a folder prefix.
  if (month < 1 || !yearOk || name.size() < 9 || name[4] != QLatin1Char('-') || name[8] != QLatin1Char('-'))
    return name;
  // The folder is the year, a dash and the month padded to two digits, then a backslash. Month 12
  // of "2026" gives "2026-12\" ahead of the unchanged name.
  return name.left(4) + QStringLiteral("-%1\\").arg(month, 2, 10, QLatin1Char('0')) + name;
}
}  // namespace

// fTxTable starts as 32 zeroed records. LiveUpdate replaces it with each reply it accepts.
TframeChartView::TframeChartView(QWidget* owner) : TframeBase(owner), fTxTable(32 * kTxRecordSize, '\0') {
  // The mirror copies a worker load's progress onto the Progress bar while StartLoad's work runs.
  fMirror = new TProgressMirror(this);
  // A worker load's end reaches the page here, on the GUI thread, through LoadEnded.
  connect(&fLoad, &QFutureWatcher<TChartLoadOutcome>::finished, this, &TframeChartView::LoadEnded);
  splttrChartDetails = new QSplitter(Qt::Horizontal, this);
  splttrChartDetails->setObjectName(QStringLiteral("splttrChartDetails"));
  splttrChartDetails->setChildrenCollapsible(false);

  Chart1 = new QCustomPlot(splttrChartDetails);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  Chart1->setMinimumWidth(200);
  // The page filters the plot's events so a resize can refit the value padding while AutoFit still
  // holds.
  Chart1->installEventFilter(this);
  fChart = std::make_unique<TQCPChart>(Chart1);
  // Once the user zooms or pans, resizing keeps the user's view.
  connect(Chart1, &QCustomPlot::mousePress, this, [this] { fChart->AutoFit = false; });
  connect(Chart1, &QCustomPlot::mouseWheel, this, [this] { fChart->AutoFit = false; });

  pnlLegend = new QWidget(splttrChartDetails);
  pnlLegend->setObjectName(QStringLiteral("pnlLegend"));
  pnlLegend->setMinimumWidth(120);
  auto* legendLayout = new QVBoxLayout(pnlLegend);
  legendLayout->setContentsMargins(2, 2, 2, 2);
  auto* selectRow = new QHBoxLayout;
  btnSelectAll = new QPushButton(QStringLiteral("Select All"), pnlLegend);
  btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
  btnSelectNone = new QPushButton(QStringLiteral("Select None"), pnlLegend);
  btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
  selectRow->addWidget(btnSelectAll);
  selectRow->addWidget(btnSelectNone);
  legendLayout->addLayout(selectRow);
  ChartListBox1 = new QListWidget(pnlLegend);
  ChartListBox1->setObjectName(QStringLiteral("ChartListBox1"));
  legendLayout->addWidget(ChartListBox1, 1);
  cbTheme = new QComboBox(pnlLegend);  // kept for its place; it has no function
  cbTheme->setObjectName(QStringLiteral("cbTheme"));
  cbTheme->hide();
  legendLayout->addWidget(cbTheme);
  splttrChartDetails->addWidget(Chart1);
  splttrChartDetails->addWidget(pnlLegend);
  // On resize the chart takes all extra width. The legend keeps its width until ApplyLegendWidth
  // sets it from settings.
  splttrChartDetails->setStretchFactor(0, 1);
  splttrChartDetails->setStretchFactor(1, 0);

  pnlNavigate = new QWidget(this);
  pnlNavigate->setObjectName(QStringLiteral("pnlNavigate"));
  auto* navLayout = new QHBoxLayout(pnlNavigate);
  navLayout->setContentsMargins(2, 2, 2, 2);
  btnPrior = new QPushButton(QStringLiteral("<<"), pnlNavigate);
  btnPrior->setObjectName(QStringLiteral("btnPrior"));
  btnPrior->setToolTip(QStringLiteral("View prior day's data"));
  btnNext = new QPushButton(QStringLiteral(">>"), pnlNavigate);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnNext->setToolTip(QStringLiteral("View next day's data"));
  tcChart = new QToolBar(pnlNavigate);
  tcChart->setObjectName(QStringLiteral("tcChart"));
  navLayout->addWidget(btnPrior);
  navLayout->addWidget(btnNext);
  navLayout->addWidget(tcChart, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splttrChartDetails, 1);
  layout->addWidget(pnlNavigate);

  // The menu is not placed on any bar here; MergeMenu adds it to the window's menu bar while this
  // page is active and removes it otherwise.
  mnuChart = new QMenu(QStringLiteral("&Chart"), this);
  mnuChart->setObjectName(QStringLiteral("mnuChart"));
  miShowNavigationBar = mnuChart->addAction(QStringLiteral("Show Navigation Bar"));
  miShowNavigationBar->setCheckable(true);
  miLiveviewInterval = mnuChart->addAction(QStringLiteral("Liveview Interval..."));
  miPrint = mnuChart->addAction(QStringLiteral("Print"));

  // The toolbar's commands: the whole chart back after zooming, and printing.
  tcChart->addAction(QStringLiteral("Whole Chart"), this, [this] {
    // FitAxes brings the axes back to the data's full range after the user has zoomed or panned.
    fChart->FitAxes();
    Chart1->replot();
  });
  tcChart->addAction(QStringLiteral("Print Preview..."), this, &TframeChartView::PrintPreview);

  connect(btnPrior, &QPushButton::clicked, this, [this] { StepDay(-1); });
  connect(btnNext, &QPushButton::clicked, this, [this] { StepDay(1); });
  connect(btnSelectAll, &QPushButton::clicked, this, [this] { SelectAllSeries(true); });
  connect(btnSelectNone, &QPushButton::clicked, this, [this] { SelectAllSeries(false); });
  connect(ChartListBox1, &QListWidget::itemChanged, this, &TframeChartView::LegendItemChanged);
  // The state is saved in settings as well, so the next Initialize shows the bar the same way.
  connect(miShowNavigationBar, &QAction::toggled, this, [this](bool on) {
    ShowNavigationBar(on);
    gSondelSettings->SetShowChartNavBar(on);
  });
  connect(miLiveviewInterval, &QAction::triggered, this, [this] { TfrmIntervalSelect::Execute(this); });
  connect(miPrint, &QAction::triggered, this, &TframeChartView::PrintPreview);
  // The stored legend width is read back, within bounds, by ApplyLegendWidth on the next Activate.
  connect(splttrChartDetails, &QSplitter::splitterMoved, this,
          [this] { gSondelSettings->SetChartSplitter(pnlLegend->width()); });
}

TframeChartView::~TframeChartView() {
  // This is done before StopLoad. StopLoad calls LoadEnded, which would otherwise emit Loaded to
  // receivers that may finalize and delete this page.
  disconnect(this, &TframeChartView::Loaded, nullptr, nullptr);  // nobody may act on a page going away
  StopLoad();
  // Series belong to the chart model; the plot (a child widget) goes with the page.
  SeriesList.clear();
}

// Loading is true while the watcher runs or while fLoadProgress is still set, so a load that
// finished but was not yet handled also counts.
void TframeChartView::StopLoad() {
  if (!Loading()) return;
  // The worker fills this page's chart: it must have let go before the chart goes.
  CancelLoad();
  // Blocks the GUI thread until RunChartLoad has returned and no longer touches fChart.
  fLoad.waitForFinished();
  // The result is handled here rather than by the finished signal, which would arrive later.
  // LoadEnded clears the future, so that later signal finds no result and returns at once.
  LoadEnded();
}

// The caption is only rewritten when this page is the one the window shows.
void TframeChartView::ServiceStatusChanged() {
  // The live view's clock stops with the service; its caption says since when.
  if (Live && Desktop() && Desktop()->CurrentPage() == this) SetWindowCaption(GetCaption());
}

// Live captions show the clock and the live interval in minutes. For example, 60 gives "Last 60
// minutes", 120 gives 120/60 = "Last 2 hours", 1440 is not over 1440 and gives "Last 24 hours",
// and 2880 gives "Last 2 day(s)". An interval of 0 adds nothing.
QString TframeChartView::GetCaption() {
  const TServiceStatus& status = CurrentServiceStatus();
  // Once the service has been checked and found unreachable, the live caption shows the
  // no-connection text instead of a time.
  if (Live && status.Checked && !status.Reachable) return QStringLiteral("Live Data View: ") + NoConnectionText(status);
  if (Live) {
    QString caption =
        QStringLiteral("Live Data View @ ") + FormatDateTime(QStringLiteral("hh:mm -- MMM dd, YYYY"), Now());
    const int n = gSondelSettings->LiveViewInterval();
    if (n == 0) return caption;
    if (n <= 90) return caption + QStringLiteral(" [Last %1 minutes]").arg(n);
    if (n > 1440) return caption + QStringLiteral(" [Last %1 day(s)]").arg(n / 1440);
    return caption + QStringLiteral(" [Last %1 hours]").arg(n / 60);
  }
  // Zero or one file gives the single view date; two or more files give the multiple-days caption.
  if (Files.size() < 2)
    return QStringLiteral("Collected data for ") + FormatDateTime(QStringLiteral("MMM dd, YYYY"), ViewDate);
  return QStringLiteral("Collected data for multiple days.");
}

// Initialize resets the page's lists and live state, takes the known receivers from the TCP
// client, and restores the navigation bar setting.
void TframeChartView::Initialize() {
  TframeBase::Initialize();
  SeriesActivity.clear();
  Files.clear();
  LiveFiles.clear();
  LiveReceivers.clear();
  KnownReceivers.clear();
  Progress = nullptr;
  Live = false;
  gTcpClient->GetReceiverList(KnownReceivers);
  const bool showBar = gSondelSettings->ShowChartNavBar();
  {
    // The blocker keeps the toggled slot from writing the same value straight back into settings.
    const QSignalBlocker block(miShowNavigationBar);
    miShowNavigationBar->setChecked(showBar);
  }
  ShowNavigationBar(showBar);
}

// StopLoad must come first: ClearSeries frees series that a running worker may still be filling.
void TframeChartView::Finalize() {
  StopLoad();
  SeriesActivity.clear();
  Files.clear();
  KnownReceivers.clear();
  LiveReceivers.clear();
  LiveFiles.clear();
  HideLegendSection();
  MergeMenu(false);
  ClearSeries();
  TframeBase::Finalize();
}

// The menu and legend section are removed before the base decides. If the page may not hide, the
// menu is merged back so the bar matches the page still shown.
bool TframeChartView::CanHide() {
  MergeMenu(false);
  HideLegendSection();
  const bool result = TframeBase::CanHide();
  if (!result) MergeMenu(true);
  return result;
}

// ApplyLegendWidth runs after the base activation, when the splitter has its real width.
bool TframeChartView::Activate() {
  MergeMenu(true);
  HideLegendSection();
  const bool result = TframeBase::Activate();
  ApplyLegendWidth();
  return result;
}

void TframeChartView::ApplyLegendWidth() {
  // The stored width, but the chart keeps at least three fifths of the page
  // and the list no more room than long titles need.
  const int total = splttrChartDetails->width();
  // Worked example: a stored width of 400 on a 1000-pixel splitter gives an upper bound of
  // 1000*2/5 = 400, clamped to 320, so the legend is 320. On a 250-pixel splitter the bound is
  // 100, raised to 120, so the legend is 120.
  const int legend = qBound(120, gSondelSettings->ChartSplitter(), qBound(120, total * 2 / 5, 320));
  // Sizes are only set when the chart keeps over 200 pixels. With 250 total and a 120 legend, 250
  // > 320 fails and the splitter is left alone.
  if (total > legend + 200) splttrChartDetails->setSizes({total - legend - splttrChartDetails->handleWidth(), legend});
}

bool TframeChartView::eventFilter(QObject* watched, QEvent* event) {
  // Padding follows resizes only while AutoFit holds; once the user zoomed or panned, the view
  // stays as set.
  if (watched == Chart1 && event->type() == QEvent::Resize && fChart && fChart->AutoFit) fChart->ApplyValuePadding();
  return TframeBase::eventFilter(watched, event);
}

void TframeChartView::MergeMenu(bool merge) {
  if (!Desktop()) return;
  QMenuBar* bar = Desktop()->menuBar();
  QAction* action = mnuChart->menuAction();
  // Checking membership first makes both merging and removing safe to repeat.
  const bool merged = bar->actions().contains(action);
  if (merge && !merged) {
    // Before "&Help", the last menu.
    const QList<QAction*> menus = bar->actions();
    // On an empty bar, inserting before nullptr appends the menu.
    bar->insertAction(menus.isEmpty() ? nullptr : menus.last(), action);
  } else if (!merge && merged) {
    bar->removeAction(action);
  }
}

void TframeChartView::HideLegendSection() {
  if (!Desktop()) return;
  // The section may not exist; only a found section is hidden.
  if (TExplorerSection* section = Desktop()->ExplorerBar()->Section(QStringLiteral("sctChartLegend")))
    section->setVisible(false);
}

void TframeChartView::ShowNavigationBar(bool show) { pnlNavigate->setVisible(show); }

// Each series goes back to the chart model before the list forgets it. fFillingLegend makes
// LegendItemChanged ignore anything the list emits while it is emptied.
void TframeChartView::ClearSeries() {
  for (const TChartSeriesEntry& entry : SeriesList) fChart->FreeSeries(entry.Series);
  SeriesList.clear();
  fFillingLegend = true;
  ChartListBox1->clear();
  fFillingLegend = false;
  Chart1->replot();
}

// What one load needs, taken from the page on the GUI thread.
struct TChartLoadJob {
  QStringList Files;
  int Interval = 0;
  int StartHour = 0, StartMinute = 0, EndHour = 0, EndMinute = 0;
  bool Temperature = false, Humidity = false, System = false, Conductivity = false;
  // Files not found here are fetched with a client of the load's own.
  std::shared_ptr<TRfTCPClientConnection> Client;
};

namespace {
// Reads the files and fills the chart's series (deferred: no graphs yet).
// Runs on a worker thread or, for the live view's few files, in place.
TChartLoadOutcome RunChartLoad(TQCPChart* chart, const TChartLoadJob& job, TRfProgress* progress) {
  // Callers read Cancelled, Error, Shown and Series from this outcome after it returns: LoadData
  // on its own thread, or LoadEnded through the watcher.
  TChartLoadOutcome outcome;
  RunWork(outcome, [&] {
    TRFDataExport exporter;
    // The fetcher is always built, but it is attached only when the job has a client. LoadData's
    // jobs have none, so they read only the files the collector finds.
    TRfServiceFetcher fetcher(job.Client.get());
    if (job.Client) exporter.Collector->SetFetcher(&fetcher);
    exporter.Collector->SetProgress(progress);
    exporter.Collector->ReadFiles(job.Files);
    TRfDataCollector& collector = *exporter.Collector;
    collector.SetInterval(job.Interval);
    // Times of day only with an interval; otherwise the window is the data's, last scan included.
    if (job.Interval > 0) collector.SetWindowTimes(job.StartHour, job.StartMinute, job.EndHour, job.EndMinute);
    outcome.Shown = exporter.LoadChart(chart, &outcome.Series, progress, job.Temperature, job.Humidity, job.System,
                                       job.Conductivity);
    // The progress is detached before returning, because the object belongs to the caller: a local
    // in LoadData, or a shared pointer the worker lambda holds.
    collector.SetProgress(nullptr);
  });
  return outcome;
}
}  // namespace

// LoadData returns 0 without touching the chart while another load runs.
int TframeChartView::LoadData(bool withProgress) {
  if (Loading()) return 0;
  BeginLoad();
  // With no files, FinishLoad gets an empty outcome: the chart stops deferring, axes are refit,
  // the legend is emptied and 0 is returned.
  if (Files.isEmpty()) return FinishLoad({});
  // The adapter lives only for this call and is passed on only when progress was asked for and a
  // bar is set.
  TRfProgressOf<TNVProgressBar> progress(Progress);
  const TChartLoadOutcome outcome =
      RunChartLoad(fChart.get(), LoadJob(), withProgress && Progress ? &progress : nullptr);
  // FinishLoad runs before the throw, so a failed read still leaves the chart cleared and no
  // longer deferred.
  const int shown = FinishLoad(outcome);
  if (!outcome.Error.isEmpty()) throw ERfError(outcome.Error);
  return shown;
}

void TframeChartView::StartLoad() {
  if (Loading()) return;
  BeginLoad();
  if (Files.isEmpty()) {
    // Loaded is emitted inside this call here, so receivers must be connected before StartLoad.
    const int shown = FinishLoad({});
    emit Loaded(shown, false, QString());
    return;
  }
  TChartLoadJob job = LoadJob();
  job.Client = std::make_shared<TRfTCPClientConnection>();  // settings read here, on the GUI thread
  job.Client->SetServer(gTcpClient->GetServiceIP(), gTcpClient->GetSystemPort());
  job.Client->SetDownloadFolder(gTcpClient->DownloadFolder());
  // Setting fLoadProgress makes Loading() true before the future is even started, so a second
  // StartLoad returns at once.
  fLoadProgress = std::make_shared<TWorkProgress>();
  fMirror->Start(fLoadProgress, Progress);
  SetLoadingControls(true);
  // The worker gets a raw chart pointer, a copy of the job and its own reference to the progress.
  // StopLoad, run from Finalize and the destructor, waits for it before the chart goes.
  fLoad.setFuture(QtConcurrent::run(
      [chart = fChart.get(), job, progress = fLoadProgress] { return RunChartLoad(chart, job, progress.get()); }));
}

// This is only a request; the load ends later through LoadEnded, with Cancelled set if the worker
// noticed it.
void TframeChartView::CancelLoad() {
  if (fLoadProgress) fLoadProgress->Cancel();
}

void TframeChartView::LoadEnded() {
  if (fLoad.future().resultCount() == 0) return;  // already taken (StopLoad)
  fMirror->Stop();
  fLoadProgress.reset();
  SetLoadingControls(false);
  // The result is copied out before the watcher's future is replaced on the next line and the
  // result is dropped.
  const TChartLoadOutcome outcome = fLoad.result();
  fLoad.setFuture(QFuture<TChartLoadOutcome>());
  const int shown = FinishLoad(outcome);
  // Loaded is emitted last, once the page's state is final. A receiver such as the data selector
  // may finalize and delete the page in response.
  emit Loaded(shown, outcome.Cancelled, outcome.Error);
}

void TframeChartView::SetLoadingControls(bool loading) {
  // The chart's series belong to the load until it ends.
  for (QWidget* w : std::initializer_list<QWidget*>{pnlLegend, pnlNavigate, tcChart}) w->setEnabled(!loading);
}

// LoadJob copies the page's fields on the GUI thread, so the worker never reads members the GUI
// may change while it runs.
TChartLoadJob TframeChartView::LoadJob() const {
  TChartLoadJob job;
  job.Files = Files;
  job.Interval = Interval;
  job.StartHour = StartHour;
  job.StartMinute = StartMinute;
  job.EndHour = EndHour;
  job.EndMinute = EndMinute;
  job.Temperature = ShowTemperature;
  job.Humidity = ShowHumidity;
  job.System = ShowSystem;
  job.Conductivity = ShowConductivity;
  return job;
}

void TframeChartView::BeginLoad() {
  // The previous series are freed and the legend emptied before any new series are made.
  ClearSeries();
  // Day steps need one day on the chart; the bar comes back with the next single day.
  ShowNavigationBar(miShowNavigationBar->isChecked() && Files.size() == 1);
  // Series are filled without graphs until FinishLoad calls ShowDeferred.
  fChart->SetDeferred(true);
}

int TframeChartView::FinishLoad(const TChartLoadOutcome& outcome) {
  fChart->ShowDeferred();
  // The list takes the outcome's series even when the load failed, so that ClearSeries can free
  // them.
  SeriesList = outcome.Series;
  if (outcome.Cancelled || !outcome.Error.isEmpty()) {
    ClearSeries();
    // The loop walks a copy of Shown, because FreeSeries changes that list during the loop.
    for (TChartSeries* series : QList<TChartSeries*>(fChart->Shown())) fChart->FreeSeries(series);
    Chart1->replot();
    return 0;
  }
  const int n = outcome.Shown;
  // Series that never got a reading stay off the chart; their gaps are not needed.
  for (const TChartSeriesEntry& entry : SeriesList)
    if (!entry.Series->Active) entry.Series->Reserve(0);
  if (n > 0) {
    UpdateNavButtons();
    for (const TChartSeriesEntry& entry : SeriesList) {
      if (!entry.Series->Active) continue;
      // Only a "title=0" entry turns a series off; a missing entry or "title=1" leaves it on. If
      // "123_1T" was unticked, "123_1T=0" keeps it off after a day step.
      const bool off = SeriesActivity.contains(entry.Series->Title + QStringLiteral("=0"));
      fChart->SetSeriesActive(entry.Series, !off);
    }
    // TrimLive returns at once outside the live view.
    TrimLive();
  }
  fChart->FitAxes();
  FillLegend();
  // Drawn on the next turn of the event loop: a month of lines takes a
  // while to draw, and the load's end should not add it to its own work.
  Chart1->replot(QCustomPlot::rpQueuedReplot);
  return n;
}

// The legend rows follow fChart->Shown in order. Each row keeps its series pointer under
// Qt::UserRole for LegendItemChanged, and takes its graph's colour darkened to 120% when a graph
// exists.
void TframeChartView::FillLegend() {
  fFillingLegend = true;
  ChartListBox1->clear();
  for (TChartSeries* series : fChart->Shown()) {
    auto* item = new QListWidgetItem(series->Title, ChartListBox1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(fChart->SeriesActive(series) ? Qt::Checked : Qt::Unchecked);
    if (const QCPGraph* graph = fChart->Graph(series)) item->setForeground(graph->pen().color().darker(120));
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(series)));
  }
  fFillingLegend = false;
}

QStringList TframeChartView::LegendTitles() const {
  QStringList titles;
  for (int i = 0; i < ChartListBox1->count(); ++i) titles << ChartListBox1->item(i)->text();
  return titles;
}

void TframeChartView::LegendItemChanged(QListWidgetItem* item) {
  if (fFillingLegend) return;
  auto* series = static_cast<TChartSeries*>(item->data(Qt::UserRole).value<void*>());
  // The stored pointer is only used if the chart still shows that series.
  if (!series || !fChart->Shown().contains(series)) return;
  const bool on = item->checkState() == Qt::Checked;
  fChart->SetSeriesActive(series, on);
  const QString prefix = series->Title + QLatin1Char('=');
  int index = -1;
  // An entry matches only if it is exactly the prefix plus one character. For title "12", "12=0"
  // (4 characters, the 3 of "12=" plus 1) matches, but a longer title that begins with "12=" does
  // not.
  for (int i = 0; i < SeriesActivity.size() && index < 0; ++i)
    if (SeriesActivity[i].startsWith(prefix) && SeriesActivity[i].size() == prefix.size() + 1) index = i;
  // A title without an entry is first appended, then set to its real state below.
  if (index < 0) {
    SeriesActivity.append(prefix + QLatin1Char('0'));
    index = SeriesActivity.size() - 1;
  }
  SeriesActivity[index] = prefix + (on ? QLatin1Char('1') : QLatin1Char('0'));
  Chart1->replot();
}

// Each setCheckState emits itemChanged, so LegendItemChanged updates the chart and SeriesActivity
// once per row.
void TframeChartView::SelectAllSeries(bool on) {
  for (int i = 0; i < ChartListBox1->count(); ++i)
    ChartListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The buttons are enabled only where the neighbouring day's file for the same receiver exists
// locally. The live view leaves them as they are.
void TframeChartView::UpdateNavButtons() {
  if (Live) return;
  const QString next = gSondelSettings->GetFilenameFromJulian(Year, Julian + 1, QString(), ReceiverName);
  const QString prior = gSondelSettings->GetFilenameFromJulian(Year, Julian - 1, QString(), ReceiverName);
  btnNext->setEnabled(QFileInfo::exists(next));
  btnPrior->setEnabled(QFileInfo::exists(prior));
}

// Worked example: Year 2023, Julian 365, days +1 gives 366 > 365, so Julian becomes 1 and Year
// 2024. From Year 2024, Julian 1, days -1 gives 0, so Year becomes 2023 and Julian 0 + 365 = 365.
void TframeChartView::StepDay(int days) {
  // A day number past either end of the year moves into the neighbouring year.
  Julian += days;
  while (Julian > DaysInYear(Year)) {
    Julian -= DaysInYear(Year);
    ++Year;
  }
  while (Julian < 1) {
    --Year;
    Julian += DaysInYear(Year);
  }
  // Julian 1 is 1 January, so the day offset from that date is Julian - 1.
  ViewDate = EncodeDate(Year, 1, 1) + (Julian - 1);
  Files = QStringList{gSondelSettings->GetFilenameFromJulian(Year, Julian, QString(), ReceiverName)};
  // The day is read in place without progress; a reading error thrown by LoadData reaches
  // StepDay's caller.
  LoadData(false);
  // The caption taken is the current page's, which need not be this one.
  if (Desktop() && Desktop()->CurrentPage()) Desktop()->SetCaptionText(Desktop()->CurrentPage()->GetCaption());
  UpdateNavButtons();
}

void TframeChartView::StartLive(bool live) {
  Live = live;
  LiveFiles.clear();
  LiveReceivers.clear();
  // The service fills the live file names and receivers, and adds to KnownReceivers.
  gTcpClient->GetHistory(&LiveFiles, &LiveReceivers, &KnownReceivers);
  Files.clear();
  for (const QString& name : LiveFiles) Files << LiveFileName(name);
  // When nothing is shown, the page leaves live mode, which StartLiveView then reports as false.
  if (LoadData(false) == 0) Live = false;
  MergeMenu(false);
}

// Both kinds are switched on before loading, and the result is whether live mode survived the
// load.
bool TframeChartView::StartLiveView() {
  ClearSeries();
  ShowTemperature = true;
  ShowHumidity = true;
  StartLive(true);
  return Live;
}

// In live mode each refresh moves the caption's clock; points are only added once series exist.
void TframeChartView::Refresh(bool full) {
  TframeBase::Refresh(full);
  if (!Live) return;
  SetWindowCaption(GetCaption());
  if (!fChart->Shown().isEmpty()) LiveUpdate();
}

// LiveUpdate adds at most one point per series key for this refresh. The keys join each record's
// sn value with "_1T" for temperature or "_2R" for humidity, and are looked up among the loaded
// series.
void TframeChartView::LiveUpdate() {
  QSet<QString> updated;
  QHash<QString, TChartSeries*> byKey;
  for (const TChartSeriesEntry& entry : SeriesList) byKey.insert(entry.Key, entry.Series);
  for (const QString& receiver : LiveReceivers) {
    const int eq = receiver.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? receiver : receiver.left(eq);
    // Entries are "name=type": "R1=3" gives name "R1" and type 3. An entry without '=' uses type
    // 0.
    const int type = eq < 0 ? 0 : receiver.mid(eq + 1).trimmed().toInt();
    const int channels = ReceiverSlotCount(TReceiverType(type));
    // Receivers whose type has no slots are skipped.
    if (channels <= 0) continue;
    // A refused or unreadable reply leaves no time: the receiver misses this point.
    TDateTime tableTime = 0;
    QByteArray table;
    if (!gTcpClient->GetTransmitterTable(table, channels * kTxRecordSize, tableTime, name) || tableTime == 0 ||
        table.size() < channels * kTxRecordSize)
      continue;
    // The whole reply is kept in fTxTable, and the records below are read from it.
    fTxTable = table;
    // x is the reply's time with its seconds removed, the same for every channel of this receiver.
    const double x = StripSeconds(tableTime);
    for (int c = 0; c < channels; ++c) {
      TTxMod r;
      // Each channel's record is copied out of the byte array at offset c * kTxRecordSize into a
      // local record.
      std::memcpy(&r, fTxTable.constData() + c * kTxRecordSize, kTxRecordSize);
      const QString serial = QString::number(r.sn);
      const auto add = [&](const QString& key, bool valid, double value) {
        // Invalid readings are skipped. Only the first reading seen for a key counts, even if
        // several receivers report the same key.
        if (updated.contains(key) || !valid) return;
        TChartSeries* series = byKey.value(key);
        if (!series) return;
        fChart->AddPoint(series, x, value);
        updated.insert(key);
      };
      add(serial + QStringLiteral("_1T"), gBiz->TxTemperatureValid(r), gBiz->TxTemperature(r, ttCelsius));
      add(serial + QStringLiteral("_2R"), gBiz->TxHumidityValid(r), gBiz->TxHumidity(r));
    }
  }
  TrimLive();
  // Axes are refit only when a point was added; the plot is redrawn either way so the trim shows.
  if (!updated.isEmpty()) fChart->FitAxes();
  Chart1->replot();
}

// TrimLive keeps at most n points per shown series, using the live interval setting as the count,
// and drops the oldest first. With n = 60 and 61 points, one point goes; n = 0 keeps everything.
void TframeChartView::TrimLive() {
  if (!Live) return;
  const int n = gSondelSettings->LiveViewInterval();
  if (n == 0) return;
  for (TChartSeries* series : fChart->Shown())
    while (fChart->PointCount(series) > n) fChart->DeleteFirstPoint(series);
}

void TframeChartView::PrintChart(QPrinter* printer) {
  QPainter painter(printer);
  const QRect page = painter.viewport();
  // mm is device pixels per millimetre, so every size below is given in millimetres.
  const double mm = printer->resolution() / 25.4;
  const auto font = [&](double points, bool bold) {
    QFont f = this->font();
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
  };
  int y = page.top();
  // Heading: what, which receiver, which days.
  painter.setFont(font(14, true));
  const int titleHeight = int(9 * mm);
  painter.drawText(QRect(page.left(), y, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, GetCaption());
  y += titleHeight;
  painter.setFont(font(9, false));
  QStringList facts;
  // The live view names every live receiver; a stored view names its one receiver.
  const QString receivers = Live ? LiveReceivers.join(QStringLiteral(", ")) : ReceiverName;
  if (!receivers.isEmpty()) facts << QStringLiteral("Receiver: ") + receivers;
  const QCPRange keys = Chart1->xAxis->range();
  // The time range is printed only when the plot has graphs, since the axis range means nothing
  // without them.
  if (Chart1->graphCount() > 0)
    facts << QStringLiteral("From ") +
                 FormatDateTime(QStringLiteral("dd mmm yyyy hh:nn"), TQCPChart::DayNumberOf(keys.lower)) +
                 QStringLiteral(" to ") +
                 FormatDateTime(QStringLiteral("dd mmm yyyy hh:nn"), TQCPChart::DayNumberOf(keys.upper));
  facts << QStringLiteral("Printed ") + FormatDateTime(QStringLiteral("dd mmm yyyy hh:nn"), Now());
  const int lineHeight = int(5.5 * mm);
  painter.drawText(QRect(page.left(), y, page.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   facts.join(QStringLiteral("    ")));
  y += lineHeight + int(2 * mm);

  // Legend: the lines shown, in columns.
  painter.setFont(font(8, false));
  const int columnWidth = int(62 * mm), rowHeight = int(4.5 * mm);
  // Columns are always at least 1: with 62 mm columns, a page 260 mm wide gets 260 / 62 = 4.
  const int columns = std::max(1, page.width() / columnWidth);
  int shown = 0;
  for (int i = 0; i < Chart1->graphCount(); ++i) {
    const QCPGraph* graph = Chart1->graph(i);
    if (!graph->visible()) continue;
    const int x = page.left() + (shown % columns) * columnWidth;
    // Legend entries run left to right, then down a row.
    const int top = y + (shown / columns) * rowHeight;
    QPen pen = graph->pen();
    pen.setWidthF(0.6 * mm);
    painter.setPen(pen);
    painter.drawLine(x, top + rowHeight / 2, x + int(8 * mm), top + rowHeight / 2);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + int(10 * mm), top, columnWidth - int(11 * mm), rowHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, graph->name());
    ++shown;
  }
  // The row count is rounded up: 5 entries in 4 columns need 2 rows.
  y += ((shown + columns - 1) / columns) * rowHeight + int(3 * mm);

  // The chart as the screen shows it, drawn at a screen's size and scaled to
  // the rest of the page: its axis labels keep their proportions.
  const QRect area(page.left(), y, page.width(), page.bottom() - y);
  // Nothing is drawn when the heading and legend leave no room for the chart.
  if (area.height() <= 0) return;
  const int logicalWidth = 1100;
  // The logical height matches the area's shape: a 2:1 area gives 1100 by 550. It never goes below
  // 200.
  const int logicalHeight = std::max(200, int(logicalWidth * double(area.height()) / area.width()));
  // Rendering at scale 3.0 gives the pixmap three times the pixels in each direction of its
  // logical size.
  const QPixmap picture = Chart1->toPixmap(logicalWidth, logicalHeight, 3.0);
  // The picture is scaled into the area with its proportions kept, anchored at the area's top
  // left.
  const QSizeF fitted = QSizeF(logicalWidth, logicalHeight).scaled(area.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRectF(QPointF(area.left(), area.top()), fitted), picture, QRectF(picture.rect()));
}

// The page is landscape. The preview calls PrintChart through paintRequested both for its pages
// and when printing from the dialog.
void TframeChartView::PrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(GetCaption());
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, &TframeChartView::PrintChart);
  preview.exec();
}

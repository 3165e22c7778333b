/*
 * Builds the monthly-report page. Picking a month fills the receiver list from the month settings.
 * "Generate Report" packs the month, the selected receivers and the quality-summary settings into
 * a shared job, which a QtConcurrent worker runs while a progress mirror copies its progress onto
 * the bar. The watcher's finished signal brings control back to the GUI thread, which restores the
 * controls and then either notes the cancellation, shows the error, or hands the finished project
 * to the preview. While fGenerating is set, the same button cancels instead of starting a new
 * report.
 */
#include "desktop/ui/pages/reportframemonthstats.h"

#include "common/sondelsettings.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/qualitysummary.h"
#include "desktop/reports/render/qttextmeasurer.h"
#include "desktop/reports/render/reportrenderer.h"
#include "desktop/reports/rfdatareporter.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/workoutcome.h"
#include "desktop/ui/workprogress.h"
#include "nvlib/widgets/nvprogress.h"
#include "platform/datetimeformat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <memory>

// Empty unless set. When set, the finished handler calls it with the generated project instead of
// PreviewReport.
std::function<void(const TReportProject&, QWidget*)> TreportFrameMonthStats::PreviewHook;

TreportFrameMonthStats::TreportFrameMonthStats(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("reportFrameMonthStats"));
  auto* Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(153);
  cbMonthPick = new QComboBox(Panel1);
  cbMonthPick->setObjectName(QStringLiteral("cbMonthPick"));
  // Shown while no month is current. LoadMonths sets the index to -1 and replaces this text.
  cbMonthPick->setPlaceholderText(QStringLiteral("Select a month"));
  auto* Label1 = new QLabel(QStringLiteral("Receivers"), Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  lbRcvrs = new QListWidget(Panel1);
  lbRcvrs->setObjectName(QStringLiteral("lbRcvrs"));
  // Each click toggles a receiver without a modifier key, and btnGenerateClick takes every
  // selected row.
  lbRcvrs->setSelectionMode(QAbstractItemView::MultiSelection);
  // Receivers appear sorted whatever order fSettings.Receivers has, so reports list them in that
  // sorted order too.
  lbRcvrs->setSortingEnabled(true);
  btnFileListRefresh = new QPushButton(QStringLiteral("Refresh"), Panel1);
  btnFileListRefresh->setObjectName(QStringLiteral("btnFileListRefresh"));
  btnSelectAll = new QPushButton(QStringLiteral("Select All"), Panel1);
  btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
  btnSelectNone = new QPushButton(QStringLiteral("Select None"), Panel1);
  btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
  auto* grid = new QGridLayout(Panel1);
  grid->addWidget(cbMonthPick, 0, 0);
  grid->addWidget(btnFileListRefresh, 0, 1);
  grid->addWidget(Label1, 1, 0);
  // The list spans rows 2 to 4 beside both select buttons. The stretch on row 4 gives it the spare
  // height.
  grid->addWidget(lbRcvrs, 2, 0, 3, 1);
  grid->addWidget(btnSelectAll, 2, 1);
  grid->addWidget(btnSelectNone, 3, 1);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(0, 1);
  btnGenerate = new QPushButton(QStringLiteral("Generate Report"), this);
  btnGenerate->setObjectName(QStringLiteral("btnGenerate"));
  pbProgress = new TNVProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->SetCaption(QStringLiteral("Ready..."));
  pbProgress->setFixedHeight(66);
  pbProgress->setMinimumWidth(100);
  chkbxQualitySummary = new QCheckBox(QStringLiteral("Add quality summary page"), this);
  chkbxQualitySummary->setObjectName(QStringLiteral("chkbxQualitySummary"));
  chkbxQualitySummary->setToolTip(
      QStringLiteral("Mean kinetic temperature and completeness of every temperature transmitter, after the report"));
  // Starts from the stored choice; the toggled handler below writes each change straight back,
  // with no separate save step.
  chkbxQualitySummary->setChecked(gSondelSettings->ReportQualitySummary());
  auto* intervalLabel = new QLabel(QStringLiteral("Logging interval:"), this);
  seLogInterval = new QSpinBox(this);
  seLogInterval->setObjectName(QStringLiteral("seLogInterval"));
  // One minute up to one day.
  seLogInterval->setRange(1, 1440);
  seLogInterval->setSuffix(QStringLiteral(" min"));
  seLogInterval->setValue(StoredQualitySettings(*gSondelSettings).IntervalMinutes);
  // The interval matters only to the summary, so its enabling follows the check box here, in the
  // toggled handler and in SetGeneratingControls.
  seLogInterval->setEnabled(chkbxQualitySummary->isChecked());
  intervalLabel->setBuddy(seLogInterval);
  auto* qualityRow = new QHBoxLayout;
  qualityRow->addWidget(chkbxQualitySummary);
  qualityRow->addSpacing(12);
  qualityRow->addWidget(intervalLabel);
  qualityRow->addWidget(seLogInterval);
  qualityRow->addStretch(1);
  auto* generateRow = new QHBoxLayout;
  generateRow->addWidget(btnGenerate);
  generateRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addLayout(qualityRow);
  layout->addLayout(generateRow);
  layout->addWidget(pbProgress);
  layout->addStretch(1);

  connect(cbMonthPick, &QComboBox::activated, this, &TreportFrameMonthStats::cbMonthPickSelect);
  connect(btnFileListRefresh, &QPushButton::clicked, this, &TreportFrameMonthStats::btnFileListRefreshClick);
  connect(btnSelectAll, &QPushButton::clicked, this, &TreportFrameMonthStats::btnSelectAllClick);
  connect(btnSelectNone, &QPushButton::clicked, this, &TreportFrameMonthStats::btnSelectNoneClick);
  connect(btnGenerate, &QPushButton::clicked, this, &TreportFrameMonthStats::btnGenerateClick);
  connect(chkbxQualitySummary, &QCheckBox::toggled, this, [this](bool on) {
    gSondelSettings->SetReportQualitySummary(on);
    seLogInterval->setEnabled(on);
  });
  connect(seLogInterval, &QSpinBox::valueChanged, this,
          [](int minutes) { gSondelSettings->SetReportLogInterval(minutes); });
  fMirror = new TProgressMirror(this);
}

TreportFrameMonthStats::~TreportFrameMonthStats() {
  // Cancel only asks the worker to stop. Its lambda holds its own shared pointers to the job and
  // the progress, so both stay valid after this frame is gone. The watcher is a child of the frame
  // and dies with it, so the finished handler never runs.
  if (fGenerating) fGenerating->Cancel();  // the worker ends on its own; nothing waits for it
}

// The receiver list, Year and Month are not touched here; they keep the last picked month until
// another is picked.
void TreportFrameMonthStats::RefreshView() {
  LoadMonths();
  UpdateButtons();
}

void TreportFrameMonthStats::LoadMonths() {
  cbMonthPick->clear();
  fSettings.LoadMonths();
  cbMonthPick->addItems(fSettings.Months);  // newest first
  // With index -1 the placeholder shows, but Year and Month still hold the previous pick until
  // cbMonthPickSelect runs.
  cbMonthPick->setCurrentIndex(-1);
  // An empty list says where it looked (the archive folder, once one is set).
  const QString folder = fSettings.DataPath.isEmpty() ? gSondelSettings->DataPath() : fSettings.DataPath;
  cbMonthPick->setPlaceholderText(fSettings.Months.isEmpty()
                                      ? QStringLiteral("No month folders in ") + QDir::toNativeSeparators(folder)
                                      : QStringLiteral("Choose a month"));
  cbMonthPick->setToolTip(QStringLiteral("Months of ") + QDir::toNativeSeparators(folder));
}

void TreportFrameMonthStats::UpdateButtons() {
  // While generating, SetGeneratingControls keeps the button enabled as "Cancel", so nothing here
  // may disable it.
  if (fGenerating) return;  // the button cancels meanwhile
  // Both stay 0 until a month has been picked, so the button waits for a month. Having no receiver
  // selected does not block it.
  btnGenerate->setEnabled(Year != 0 && Month != 0);
  btnSelectAll->setEnabled(lbRcvrs->count() > 0);
  btnSelectNone->setEnabled(lbRcvrs->count() > 0);
}

void TreportFrameMonthStats::cbMonthPickSelect() {
  // Clearing the list drops the earlier selection, so a new month always starts with no receiver
  // selected.
  lbRcvrs->clear();
  fSettings.SelectMonth(cbMonthPick->currentText());
  MonthFolder = fSettings.MonthFolder;
  lbRcvrs->addItems(fSettings.Receivers);
  Year = fSettings.Year;
  Month = fSettings.Month;
  UpdateButtons();
}

void TreportFrameMonthStats::btnFileListRefreshClick() { LoadMonths(); }
void TreportFrameMonthStats::btnSelectAllClick() { lbRcvrs->selectAll(); }
void TreportFrameMonthStats::btnSelectNoneClick() { lbRcvrs->clearSelection(); }

namespace {
// A report being made: everything the worker uses, kept together until the
// preview that shows its project has closed.
struct TReportJob : TWorkOutcome {
  // The report holds a pointer to this measurer (set in btnGenerateClick), so both must live in
  // the same job.
  TQtTextMeasurer Measurer;
  // Report.Quality points here only when the summary page was asked for.
  TQualityFigures Quality;
  TRfMonthlyStats Report;
  QStringList Receivers;
  std::shared_ptr<TRfTCPClientConnection> Client;  // fetches days not found here
};

// Runs on the worker thread. The fetcher is a local of the lambda, so after RunWork returns the
// collector's pointer to it is cleared, along with the progress pointer. This leaves the report,
// which outlives this call, holding neither.
void RunReport(TReportJob& job, TWorkProgress* progress) {
  RunWork(job, [&] {
    TRfServiceFetcher fetcher(job.Client.get());
    // The fetcher only wraps the raw client pointer; the job's shared pointer keeps the client
    // alive for the whole run.
    if (job.Client) job.Report.Collector->SetFetcher(&fetcher);
    job.Report.Progress = progress;
    for (const QString& receiver : std::as_const(job.Receivers)) job.Report.AddReceiver(receiver);
    job.Report.Generate(false);
  });
  job.Report.Collector->SetFetcher(nullptr);
  job.Report.Progress = nullptr;
}
}  // namespace

void TreportFrameMonthStats::btnGenerateClick() {
  // A second click while a report runs only cancels. The finished handler then restores the page.
  if (fGenerating) {
    fGenerating->Cancel();
    return;
  }
  // Shared by the worker lambda and the finished handler, so the job lives until both are done
  // with it.
  auto job = std::make_shared<TReportJob>();
  job->Report.SetTextMeasurer(&job->Measurer);
  job->Report.Year = quint16(Year);
  job->Report.Month = quint16(Month);
  job->Quality.Settings = StoredQualitySettings(*gSondelSettings);
  job->Report.QualitySummary = chkbxQualitySummary->isChecked();
  if (job->Report.QualitySummary) job->Report.Quality = &job->Quality;
  // Goes through the list in its sorted display order, so the receivers are added to the report in
  // that order.
  for (int i = 0; i < lbRcvrs->count(); ++i)
    if (lbRcvrs->item(i)->isSelected()) job->Receivers << lbRcvrs->item(i)->text();
  job->Client = std::make_shared<TRfTCPClientConnection>();  // settings read here, on the GUI thread
  job->Client->SetServer(gTcpClient->GetServiceIP(), gTcpClient->GetSystemPort());
  job->Client->SetDownloadFolder(gTcpClient->DownloadFolder());
  fGenerating = std::make_shared<TWorkProgress>();
  // The mirror copies the worker's progress onto pbProgress on the GUI thread until Stop.
  fMirror->Start(fGenerating, pbProgress);
  SetGeneratingControls(true);
  // Parented to the frame so it dies with it; on a normal end the handler releases it with
  // deleteLater.
  auto* watcher = new QFutureWatcher<void>(this);
  connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, job] {
    watcher->deleteLater();
    fMirror->Stop();
    // Must come before SetGeneratingControls(false). That calls UpdateButtons, which returns early
    // while fGenerating is still set and would leave the buttons unrefreshed.
    fGenerating.reset();
    SetGeneratingControls(false);
    // Cancellation wins over an error. A run with neither but no project shows nothing, yet still
    // emits GenerateEnded.
    if (job->Cancelled) {
      pbProgress->SetCaption(QStringLiteral("Report cancelled."));
    } else if (!job->Error.isEmpty()) {
      pbProgress->SetCaption(QStringLiteral("Report failed."));
      MessageDlg(job->Error, mtError, QMessageBox::Ok);
    } else if (const TReportProject* project = job->Report.Project()) {
      // The default preview runs a modal exec, so GenerateEnded fires only after that dialog
      // closes. The job captured here keeps the project alive meanwhile.
      if (PreviewHook)
        PreviewHook(*project, this);
      else
        PreviewReport(*project, this);
    }
    emit GenerateEnded();
  });
  // The progress is captured as its own shared pointer, so it outlives the reset of fGenerating
  // and the frame's destructor.
  watcher->setFuture(QtConcurrent::run([job, progress = fGenerating] { RunReport(*job, progress.get()); }));
}

void TreportFrameMonthStats::SetGeneratingControls(bool generating) {
  btnGenerate->setText(generating ? QStringLiteral("Cancel") : QStringLiteral("Generate Report"));
  // The month, its receivers and the summary's settings belong to the report until it ends.
  for (QWidget* w : std::initializer_list<QWidget*>{cbMonthPick, lbRcvrs, btnFileListRefresh, btnSelectAll,
                                                    btnSelectNone, chkbxQualitySummary})
    w->setEnabled(!generating);
  // The interval stays disabled after a report when the summary is unchecked.
  seLogInterval->setEnabled(!generating && chkbxQualitySummary->isChecked());
  // While generating only the button stays usable, as "Cancel". Afterwards UpdateButtons
  // recomputes it from Year, Month and the list; this relies on fGenerating already being reset.
  if (generating)
    btnGenerate->setEnabled(true);
  else
    UpdateButtons();
}

void TreportFrameMonthStats::PreviewReport(const TReportProject& project, QWidget* parent) {
  // The unique_ptr deletes the dialog after exec returns. Its destroyed signal then deletes the
  // printer.
  std::unique_ptr<QDialog> preview(CreatePreview(project, parent));
  preview->exec();
}

QDialog* TreportFrameMonthStats::CreatePreview(const TReportProject& project, QWidget* parent) {
  // The printer has no parent; the destroyed handler below is its only owner.
  auto* printer = new QPrinter(QPrinter::HighResolution);
  auto* preview = new QPrintPreviewDialog(printer, parent);
  QObject::connect(preview, &QObject::destroyed, [printer] { delete printer; });
  preview->setWindowTitle(QStringLiteral("Monthly Stats"));
  // The project is captured by reference, so it must outlive the dialog. Each repaint of the
  // preview renders the whole project onto the printer, and a failure shows its error box.
  QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [&project](QPrinter* device) {
    QString error;
    if (!RenderReport(project, *device, &error)) MessageDlg(error, mtError, QMessageBox::Ok);
  });
  // The action goes onto the dialog's own toolbar. If none is found, the preview simply has no PDF
  // action.
  if (auto* bar = preview->findChild<QToolBar*>()) {
    bar->addSeparator();
    bar->addAction(QStringLiteral("Save as PDF"), preview, [&project, preview] { SaveReportAsPdf(project, preview); });
  }
  preview->resize(1000, 760);
  return preview;
}

bool TreportFrameMonthStats::SaveReportAsPdf(const TReportProject& project, QWidget* parent) {
  // Suggests "Monthly Stats.pdf" in the user's Documents folder.
  const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                .filePath(QStringLiteral("Monthly Stats.pdf"));
  const QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("Save as PDF"), suggested,
                                                    QStringLiteral("PDF files (*.pdf)"));
  // An empty name means the dialog was cancelled: false, with no message.
  if (file.isEmpty()) return false;
  QString error;
  if (!RenderReportToPdf(project, file, QStringLiteral("Monthly Stats"), &error)) {
    MessageDlg(error, mtError, QMessageBox::Ok);
    return false;
  }
  return true;
}

/*
 * Lists the workbook templates of the template folder and, when the button is pressed, fills a
 * copy of the selected one with the data files in Files on a worker thread, with the same button
 * acting as Cancel meanwhile. StartExport copies the export settings (Files, Interval, the time
 * window, the data kinds) into a job, so the worker never reads the page's fields. fExport is set
 * only while an export runs, and lvTemplatesClick and btnExportDataClick check it to decide
 * between enabling, starting and cancelling. The finished handler restores the page, reports the
 * outcome and emits ExportEnded.
 */
#include "desktop/ui/pages/frameexcelexportview.h"

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/reports/rfdataexport.h"
#include "desktop/reports/templatelist.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/workoutcome.h"
#include "desktop/ui/workprogress.h"
#include "nvlib/widgets/nvprogress.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <array>

TframeExcelExportView::TframeExcelExportView(QWidget* owner) : TframeBase(owner) {
  Label1 = new QLabel(QStringLiteral("Excel Templates"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  lvTemplates = new QTreeWidget(this);
  lvTemplates->setObjectName(QStringLiteral("lvTemplates"));
  lvTemplates->setRootIsDecorated(false);
  lvTemplates->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvTemplates->setHeaderLabels({QStringLiteral("Template"), QStringLiteral("Date")});
  lvTemplates->setColumnWidth(0, 200);
  lvTemplates->setColumnWidth(1, 100);
  lvTemplates->setFixedHeight(150);
  pbProgress = new TNVProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->SetCaption(QStringLiteral("Ready..."));
  pbProgress->setFixedHeight(66);
  pbProgress->setMinimumWidth(100);
  btnExportData = new QPushButton(QStringLiteral("Export Data To Template"), this);
  btnExportData->setObjectName(QStringLiteral("btnExportData"));
  btnExportData->setDefault(true);
  btnExportData->setEnabled(false);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(btnExportData);
  buttonRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(Label1);
  layout->addWidget(lvTemplates);
  layout->addWidget(pbProgress);
  layout->addLayout(buttonRow);
  layout->addStretch(1);
  connect(lvTemplates, &QTreeWidget::itemSelectionChanged, this, &TframeExcelExportView::lvTemplatesClick);
  connect(btnExportData, &QPushButton::clicked, this, &TframeExcelExportView::btnExportDataClick);
  fMirror = new TProgressMirror(this);
}

TframeExcelExportView::~TframeExcelExportView() {
  if (fExport) fExport->Cancel();  // the worker ends on its own; nothing waits for it
}

QString TframeExcelExportView::GetCaption() { return QStringLiteral("Template Selection"); }

void TframeExcelExportView::Initialize() {
  TframeBase::Initialize();
  Files.clear();
  LoadTemplates();
}

void TframeExcelExportView::Finalize() {
  Files.clear();
  TframeBase::Finalize();
}

void TframeExcelExportView::Refresh(bool full) {
  TframeBase::Refresh(full);
  if (full) LoadTemplates();
}

void TframeExcelExportView::LoadTemplates() {
  lvTemplates->clear();
  // Kept so that btnExportDataClick joins the chosen item's file name onto the same folder the
  // list was read from.
  TemplateFolder = ::TemplateFolder();
  for (const TTemplateEntry& entry : ::LoadTemplates(TemplateFolder)) {
    auto* item = new QTreeWidgetItem(lvTemplates,
                                     {entry.FileName, QLocale().toString(entry.Modified.date(), QLocale::ShortFormat)});
    if (!entry.Writable) {
      // Listed so the user sees it, but it cannot be filled here.
      item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
      item->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
      item->setToolTip(0, entry.Note);
    }
  }
  // Clearing the list drops the selection, so the button state is worked out again here.
  lvTemplatesClick();
}

void TframeExcelExportView::lvTemplatesClick() {
  // While an export runs the list is disabled but the button must stay enabled as Cancel, so the
  // selection rule is not applied.
  if (fExport) return;  // the button cancels meanwhile
  btnExportData->setEnabled(lvTemplates->selectedItems().size() == 1);
}

namespace {
struct TTemplateExportJob {
  QStringList Files;
  QString Template;
  int Interval = 0;
  // Passed to SetWindowTimes in this order; for example {0, 0, 23, 59} keeps the whole day.
  std::array<int, 4> Window{};  // start hour and minute, end hour and minute
  bool Temperature = false, Humidity = false, Conductivity = false;
  // Files not found here are fetched with a client of the export's own.
  std::shared_ptr<TRfTCPClientConnection> Client;
};

struct TTemplateExportOutcome : TWorkOutcome {
  // Checked first by the finished handler, so a written workbook is reported even when Cancelled
  // or Refusal is also set.
  QString WrittenFile;  // empty unless the workbook was written
  QString Refusal;      // the template lacks a sheet
};

// Reads the files and fills a copy of the template, on a worker thread.
TTemplateExportOutcome RunTemplateExport(const TTemplateExportJob& job, TWorkProgress* progress) {
  TTemplateExportOutcome outcome;
  TRFDataExport exporter;
  exporter.ExportTemperature = job.Temperature;
  exporter.ExportHumidity = job.Humidity;
  exporter.ExportConductivity = job.Conductivity;
  exporter.ExcelLink->OpenWhenShown = false;  // the page opens it, on the GUI thread
  RunWork(outcome, [&] {
    // The fetcher lives only inside this lambda; it is installed only when the job has a client.
    TRfServiceFetcher fetcher(job.Client.get());
    TRfDataCollector& collector = *exporter.Collector;
    if (job.Client) collector.SetFetcher(&fetcher);
    collector.SetInterval(job.Interval);
    // As on the chart: the chosen times of day with an interval, every scan without.
    if (job.Interval > 0) collector.SetWindowTimes(job.Window[0], job.Window[1], job.Window[2], job.Window[3]);
    collector.SetProgress(progress);
    collector.ReadFiles(job.Files);
    // Cleared right after reading so the collector keeps no pointer to the local fetcher or to the
    // progress once the read is done.
    collector.SetProgress(nullptr);
    collector.SetFetcher(nullptr);
    // The same progress object is used for reading and for filling, so a cancel during either step
    // stops the export.
    exporter.ExportToTemplate(job.Template, progress, &outcome.Refusal);
  });
  // Cancelled after the workbook was written: it stands.
  outcome.WrittenFile = exporter.ExcelLink->WrittenFile();
  if (!outcome.WrittenFile.isEmpty()) outcome.Cancelled = false;
  return outcome;
}
}  // namespace

// The one button starts an export or, while fExport is set, only cancels it.
void TframeExcelExportView::btnExportDataClick() {
  if (fExport) {
    fExport->Cancel();
    return;
  }
  const QList<QTreeWidgetItem*> selected = lvTemplates->selectedItems();
  if (selected.size() != 1) return;
  // With no files selected there is nothing to export, and the press is ignored.
  if (Files.isEmpty()) return;
  StartExport(QDir(TemplateFolder).filePath(selected.first()->text(0)));
}

void TframeExcelExportView::StartExport(const QString& templatePath) {
  TTemplateExportJob job;
  job.Files = Files;
  job.Template = templatePath;
  job.Interval = Interval;
  // Copied into the job so later edits to these fields do not affect an export already running.
  job.Window = {StartHour, StartMinute, EndHour, EndMinute};
  job.Temperature = ExportTemperature;
  job.Humidity = ExportHumidity;
  job.Conductivity = ExportConductivity;
  job.Client = std::make_shared<TRfTCPClientConnection>();  // settings read here, on the GUI thread
  job.Client->SetServer(gTcpClient->GetServiceIP(), gTcpClient->GetSystemPort());
  job.Client->SetDownloadFolder(gTcpClient->DownloadFolder());
  // Created before the worker starts; the worker's lambda holds its own shared copy, so the
  // progress outlives both the reset in the finished handler and the page's destructor, which
  // cancels without waiting.
  fExport = std::make_shared<TWorkProgress>();
  fMirror->Start(fExport, pbProgress);
  btnExportData->setText(QStringLiteral("Cancel"));
  btnExportData->setEnabled(true);
  lvTemplates->setEnabled(false);
  auto* watcher = new QFutureWatcher<TTemplateExportOutcome>(this);
  connect(watcher, &QFutureWatcher<TTemplateExportOutcome>::finished, this, [this, watcher] {
    watcher->deleteLater();
    fMirror->Stop();
    // Reset before lvTemplatesClick so that call applies the selection rule again instead of
    // returning early.
    fExport.reset();
    btnExportData->setText(QStringLiteral("Export Data To Template"));
    lvTemplates->setEnabled(true);
    lvTemplatesClick();
    const TTemplateExportOutcome outcome = watcher->result();
    if (!outcome.WrittenFile.isEmpty()) {
      pbProgress->SetCaption(QStringLiteral("Export completed."));
      pbProgress->setToolTip(QDir::toNativeSeparators(outcome.WrittenFile));
      // Opened here on the GUI thread, because the worker's exporter had opening turned off.
      TExcelSession::OpenWithOpener(outcome.WrittenFile);
    } else if (outcome.Cancelled) {
      pbProgress->SetCaption(QStringLiteral("Export cancelled."));
    } else if (!outcome.Refusal.isEmpty()) {
      pbProgress->SetCaption(QStringLiteral("Ready..."));
      // A template that lacks a sheet is not treated as a failure: the caption returns to Ready
      // and the refusal text is shown with the template help context.
      gNotifier()->ShowMessage(outcome.Refusal, TMsgIcon::Error, TRFDataExport::kTemplateHelpContext);
    } else {
      pbProgress->SetCaption(QStringLiteral("Export failed."));
      // Error may be empty, in which case only the caption reports the failure.
      if (!outcome.Error.isEmpty()) MessageDlg(outcome.Error, mtError, QMessageBox::Ok);
    }
    emit ExportEnded();
  });
  // The job is captured by value, so the worker uses its own copy of the file list and of the
  // client.
  watcher->setFuture(QtConcurrent::run([job, progress = fExport] { return RunTemplateExport(job, progress.get()); }));
}

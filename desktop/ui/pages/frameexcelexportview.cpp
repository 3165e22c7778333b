#include "frameexcelexportview.h"

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/reports/rfdataexport.h"
#include "desktop/reports/templatelist.h"
#include "desktop/ui/messagedlg.h"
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
  lvTemplatesClick();
}

void TframeExcelExportView::lvTemplatesClick() { btnExportData->setEnabled(lvTemplates->selectedItems().size() == 1); }

void TframeExcelExportView::btnExportDataClick() {
  const QList<QTreeWidgetItem*> selected = lvTemplates->selectedItems();
  if (selected.size() != 1) return;
  const QString path = QDir(TemplateFolder).filePath(selected.first()->text(0));
  if (Files.isEmpty()) return;
  TRfProgressOf<TNVProgressBar> progress(pbProgress);
  TRFDataExport exporter;
  exporter.ExportTemperature = ExportTemperature;
  exporter.ExportHumidity = ExportHumidity;
  exporter.ExportConductivity = ExportConductivity;
  TRfDataCollector& collector = *exporter.Collector;
  collector.SetInterval(Interval);
  // As on the chart: the chosen times of day with an interval, every scan without.
  if (Interval > 0) collector.SetWindowTimes(StartHour, StartMinute, EndHour, EndMinute);
  collector.SetProgress(&progress);
  try {
    collector.ReadFiles(Files);
    collector.SetProgress(nullptr);
    exporter.ExportToTemplate(path, &progress);
  } catch (const ERfError& e) {
    collector.SetProgress(nullptr);
    MessageDlg(e.Message(), mtError, QMessageBox::Ok);
  } catch (const EExcelError& e) {
    collector.SetProgress(nullptr);
    MessageDlg(QString::fromUtf8(e.what()), mtError, QMessageBox::Ok);
  }
  exporter.IsOpened = false;
}

#pragma once
// "Template Selection": the workbooks of the templates folder; the selection of
// the data selector is written into the chosen one, which then opens with the
// desktop's spreadsheet program. The files are read and the workbook written
// on a worker thread; the button cancels meanwhile.
#include <QStringList>
#include <memory>

#include "desktop/ui/framebase.h"
#include "platform/daynumber.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TNVProgressBar;
class TProgressMirror;
class TWorkProgress;

class TframeExcelExportView : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeExcelExportView(QWidget* owner = nullptr);
  ~TframeExcelExportView() override;

  QString GetCaption() override;
  void Initialize() override;
  void Finalize() override;
  void Refresh(bool full) override;

  void LoadTemplates();
  void lvTemplatesClick();
  // Starts the export, or cancels the one running.
  void btnExportDataClick();
  bool Exporting() const { return fExport != nullptr; }

  QString TemplateFolder;
  QStringList Files;
  TDateTime ViewDate = 0;
  int StartHour = 0, StartMinute = 0, EndHour = 0, EndMinute = 0;
  int Interval = 0;
  bool ExportTemperature = false;
  bool ExportHumidity = false;
  bool ExportConductivity = false;
  bool ExportSystem = false;  // chosen on the selector; workbooks have no sheet for it

  QLabel* Label1;
  QTreeWidget* lvTemplates;
  TNVProgressBar* pbProgress;
  QPushButton* btnExportData;

 signals:
  // The export ended: written, refused, failed or cancelled.
  void ExportEnded();

 private:
  void StartExport(const QString& templatePath);
  std::shared_ptr<TWorkProgress> fExport;  // while an export runs
  TProgressMirror* fMirror;
};

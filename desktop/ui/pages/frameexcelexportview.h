#pragma once
// "Template Selection": the workbooks of the templates folder; the selection of
// the data selector is written into the chosen one, which then opens with the
// desktop's spreadsheet program.
#include <QStringList>

#include "desktop/ui/framebase.h"
#include "platform/daynumber.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TNVProgressBar;

class TframeExcelExportView : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeExcelExportView(QWidget* owner = nullptr);

  QString GetCaption() override;
  void Initialize() override;
  void Finalize() override;
  void Refresh(bool full) override;

  void LoadTemplates();
  void lvTemplatesClick();
  void btnExportDataClick();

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
};

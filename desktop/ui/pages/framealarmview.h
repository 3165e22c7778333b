/*
 * Declares the Alarm Status page, whose one memo holds the service's alarm report, reloaded on
 * initialize, activate and refresh, and redrawn on service-status changes.
 */
#pragma once
// "Alarm Status": the logging service's current alarm report.
#include "desktop/ui/framebase.h"

class QPlainTextEdit;

class TframeAlarmView : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeAlarmView(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
  bool Activate() override;
  void Refresh(bool full) override;
  void ServiceStatusChanged() override;

  QPlainTextEdit* memAlarmStatus;

 private:
  void LoadReport();
  void ShowAlarms(bool answered, const QStringList& lines);
};

/*
 * The status page: one memo, reloaded from the logging service on initialise, on refresh and on a
 * service status change.
 */
#pragma once
// "Data Logging Status": the logging service's status report.
#include "desktop/ui/framebase.h"

class QPlainTextEdit;

class TframeStatusView : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeStatusView(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
  void Refresh(bool full) override;
  void ServiceStatusChanged() override;

  QPlainTextEdit* memStatus;

 private:
  void LoadStatus();
};

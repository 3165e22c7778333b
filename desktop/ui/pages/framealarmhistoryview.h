#pragma once
// "Alarm History": a notes area for the operator.
#include "desktop/ui/framebase.h"

class QPlainTextEdit;

class TframeAlarmHistoryView : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeAlarmHistoryView(QWidget* owner = nullptr);
  QString GetCaption() override;

  QPlainTextEdit* memAlarmHistory;
};

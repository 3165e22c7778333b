#pragma once
// "Configuration Check": the logging service's check of its configuration.
#include "desktop/ui/framebase.h"

class QPlainTextEdit;
class QPushButton;

class TframeAlarmConfigTest : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeAlarmConfigTest(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
  void Refresh(bool full) override;

  QPlainTextEdit* memConfigTest;
  QPushButton* btnCopyToClipboard;

 private:
  void LoadCheck();
};

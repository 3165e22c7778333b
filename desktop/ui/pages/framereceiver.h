#pragma once
// "Receiver List Configuration": the page behind "Configure Receivers".
#include "desktop/ui/framebase.h"

class TframeReceiver : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeReceiver(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
};

#pragma once
// The data model's messages as message boxes (with a Help button opening the
// context's help page) and its waits as the hourglass cursor.
#include "desktop/data/rfnotifier.h"

class TDesktopNotifier : public TRfNotifier {
 public:
  void ShowMessage(const QString& text, TMsgIcon icon, int helpContext) override;
  void BeginWait() override;
  void EndWait() override;
};

// Installs a desktop notifier for its lifetime.
class TDesktopNotifierScope {
 public:
  TDesktopNotifierScope();
  ~TDesktopNotifierScope();
  TDesktopNotifierScope(const TDesktopNotifierScope&) = delete;
  TDesktopNotifierScope& operator=(const TDesktopNotifierScope&) = delete;

 private:
  TDesktopNotifier fNotifier;
};

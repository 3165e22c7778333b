#pragma once
// Messages and the wait cursor of the data model go through one notifier:
// the desktop program installs one that shows message boxes; tools and
// tests keep the default, which prints to stderr.

#include <QString>

enum class TMsgIcon { Error, Warning, Information, Confirmation };

class TRfNotifier {
 public:
  virtual ~TRfNotifier() = default;
  // helpContext 0: no Help button.
  virtual void ShowMessage(const QString& text, TMsgIcon icon, int helpContext) = 0;
  // The hourglass around long work; nested calls balance.
  virtual void BeginWait() {}
  virtual void EndWait() {}
};

// Never null.
TRfNotifier* gNotifier();
// Installs a notifier (not owned); nullptr restores the default.
void SetNotifier(TRfNotifier* notifier);

// Shows the wait cursor for its lifetime, also when an exception passes.
class TRfWaitCursor {
 public:
  TRfWaitCursor() { gNotifier()->BeginWait(); }
  ~TRfWaitCursor() { gNotifier()->EndWait(); }
  TRfWaitCursor(const TRfWaitCursor&) = delete;
  TRfWaitCursor& operator=(const TRfWaitCursor&) = delete;
};

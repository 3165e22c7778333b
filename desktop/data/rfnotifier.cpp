/*
 * Routes messages to one replaceable notifier: by default one that prints each message, prefixed
 * by its kind, to standard error; SetNotifier installs another, and a null one brings the default
 * back.
 */
#include "desktop/data/rfnotifier.h"

#include <cstdio>

namespace {
class TStderrNotifier final : public TRfNotifier {
 public:
  void ShowMessage(const QString& text, TMsgIcon icon, int) override {
    // Any icon other than error, warning or information is printed as a confirmation.
    const char* kind = icon == TMsgIcon::Error         ? "error"
                       : icon == TMsgIcon::Warning     ? "warning"
                       : icon == TMsgIcon::Information ? "information"
                                                       : "confirmation";
    std::fprintf(stderr, "%s: %s\n", kind, text.toLocal8Bit().constData());
  }
};

TStderrNotifier gStderrNotifier;
TRfNotifier* gCurrent = &gStderrNotifier;
}  // namespace

TRfNotifier* gNotifier() { return gCurrent; }

void SetNotifier(TRfNotifier* notifier) { gCurrent = notifier ? notifier : &gStderrNotifier; }

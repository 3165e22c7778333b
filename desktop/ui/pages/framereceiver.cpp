#include "desktop/ui/pages/framereceiver.h"

TframeReceiver::TframeReceiver(QWidget* owner) : TframeBase(owner) {}

QString TframeReceiver::GetCaption() { return QStringLiteral("Receiver List Configuration"); }

// The page has nothing to set up.
void TframeReceiver::Initialize() {}

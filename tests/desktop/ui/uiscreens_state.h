#pragma once
// Pictures of what the window shows of the service's state and of refused
// input: alarms (none, active), the service gone, the question on unsaved
// edits, refused limits, and a printed chart (PDF).
#include <QDir>
#include <functional>

class QWidget;
class TfrmConfiguration;
class TfrmSysTray;

void TakeStatePages(TfrmSysTray* tray, TfrmConfiguration* window, const QDir& out,
                    const std::function<void(QWidget*, const QString&)>& save,
                    const std::function<bool(const std::function<bool()>&, int)>& waitFor);

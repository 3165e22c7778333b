#pragma once
// Pictures of the configuration pages (receivers, transmitters, alarms,
// logging, debug view) and the archive account dialog.
#include <QDir>
#include <functional>

class QWidget;
class TfrmConfiguration;

void TakeConfigurationPages(TfrmConfiguration* window, const QDir& out,
                            const std::function<void(QWidget*, const QString&)>& save);

#pragma once
// The engine's own log, "sondelengine.log" in its logs folder: what it did
// with damaged data files and receivers it cannot log.
#include <QString>

QString EngineLogPath(const QString& logsFolder);
void EngineLog(const QString& logsFolder, const QString& text);

#pragma once
// The port the logging engine stand-in listens on, as its log tells it: an
// engine configured with port 0 takes one the system picks, so no other
// program can take it between choosing and listening.
#include <QString>

class QProcess;

// The port of the last "Listening on" line of sondelengine.log in
// logsFolder; 0 when there is none.
quint16 EngineLogPort(const QString& logsFolder);
// Waits for such a line while `alive` (when given) runs; 0 when none came.
quint16 WaitForEnginePort(const QString& logsFolder, const QProcess* alive = nullptr, int timeoutMs = 120000);

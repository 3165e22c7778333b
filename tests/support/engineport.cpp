/*
 * Finds the port the logging engine listens on by reading its log file, not by asking the engine.
 * One call reads the log once; the other polls it until a port shows up, the time runs out, or the
 * watched process ends.
 */
#include "tests/support/engineport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "outside/logging_engine/enginelog.h"

// Returns 0 when the log cannot be opened or holds no listening line.
quint16 EngineLogPort(const QString& logsFolder) {
  QFile log(EngineLogPath(logsFolder));
  if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  // Multiline mode lets $ match at each line end.
  static const QRegularExpression kListening(QStringLiteral("Listening on \\S+ port (\\d+)$"),
                                             QRegularExpression::MultilineOption);
  quint16 port = 0;
  auto it = kListening.globalMatch(QString::fromUtf8(log.readAll()));
  while (it.hasNext()) port = quint16(it.next().captured(1).toUInt());
  return port;
}

// Polls every 100 ms and returns the first nonzero port, which may be one logged by an earlier
// start. It returns 0 on timeout, or once alive (when given) has stopped; a null alive means only
// the deadline ends the wait.
quint16 WaitForEnginePort(const QString& logsFolder, const QProcess* alive, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    if (const quint16 port = EngineLogPort(logsFolder)) return port;
    if (deadline.hasExpired() || (alive && alive->state() == QProcess::NotRunning)) return 0;
    QThread::msleep(100);
  }
}

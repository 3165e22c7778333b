/*
 * Appends lines stamped with the local time to sondelengine.log. An empty folder turns logging
 * off, a static mutex keeps the lines of concurrent callers whole, and a file that will not open
 * drops the line silently.
 */
#include "outside/logging_engine/enginelog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>

QString EngineLogPath(const QString& logsFolder) {
  return QDir(logsFolder).filePath(QStringLiteral("sondelengine.log"));
}

void EngineLog(const QString& logsFolder, const QString& text) {
  if (logsFolder.isEmpty()) return;
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  QDir().mkpath(logsFolder);
  QFile log(EngineLogPath(logsFolder));
  if (log.open(QIODevice::Append | QIODevice::Text))
    log.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text + u'\n').toUtf8());
}

#include "platform/apppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString GetApplicationPath() {
  QString dir = qEnvironmentVariable("SONDEL_APP_DIR");
  if (dir.isEmpty()) {
    // Works before (and without) a QCoreApplication.
    if (QCoreApplication::instance())
      dir = QCoreApplication::applicationDirPath();
    else
      dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
  }
  dir = QDir::cleanPath(QDir(dir).absolutePath());
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

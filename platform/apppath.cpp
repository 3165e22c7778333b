/*
 * Works out the suite's folders in a fixed order of preference: $SONDEL_APP_DIR, then an installed
 * layout (PREFIX/bin beside PREFIX/share/sondel), then the running executable's own folder.
 * GetInstallPrefix decides between the first two and the last. It is empty whenever the variable
 * is set, so library and config lookups then fall back to the executable folder and the program
 * folder.
 */
#include "platform/apppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// cleanPath drops a trailing slash except on "/" itself, so the root stays "/" and never gets a
// second slash.
QString WithSlash(const QString& dir) {
  QString d = QDir::cleanPath(QDir(dir).absolutePath());
  if (!d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
  return d;
}
}  // namespace

QString GetExecutablePath() {
  // Works before (and without) a QCoreApplication.
  if (QCoreApplication::instance()) return WithSlash(QCoreApplication::applicationDirPath());
  // /proc/self/exe is a link to the running binary; canonicalFilePath resolves it, and
  // absolutePath then takes its folder.
  return WithSlash(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath());
}

QString InstallPrefixFor(const QString& executableFolder) {
  QDir exe(executableFolder);
  // For "/usr/bin" the folder name is "bin" and cdUp reaches "/usr". Any other folder name, or a
  // missing share/sondel beside it, yields empty.
  if (exe.dirName() != QLatin1String("bin") || !exe.cdUp()) return QString();
  // Programs, libraries and shared files of an installation follow the
  // file-system hierarchy: PREFIX/bin, PREFIX/lib/sondel, PREFIX/share/sondel.
  if (!QFileInfo(exe.filePath(QStringLiteral("share/sondel"))).isDir()) return QString();
  return QDir::cleanPath(exe.absolutePath());
}

QString GetInstallPrefix() {
  if (!qEnvironmentVariableIsEmpty("SONDEL_APP_DIR")) return QString();
  return InstallPrefixFor(GetExecutablePath());
}

QString GetApplicationPath() {
  const QString dir = qEnvironmentVariable("SONDEL_APP_DIR");
  if (!dir.isEmpty()) return WithSlash(dir);
  const QString prefix = GetInstallPrefix();
  if (!prefix.isEmpty()) return WithSlash(prefix + QStringLiteral("/share/sondel"));
  return GetExecutablePath();
}

QString GetLibraryPath() {
  const QString prefix = GetInstallPrefix();
  if (!prefix.isEmpty()) return WithSlash(prefix + QStringLiteral("/lib/sondel"));
  return GetExecutablePath();
}

QString GetConfigPath() {
  const QString prefix = GetInstallPrefix();
  if (prefix.isEmpty()) return GetApplicationPath();
  // The "/usr" prefix is the one case whose settings live outside the prefix.
  if (prefix == QLatin1String("/usr")) return QStringLiteral("/etc/sondel/");
  return WithSlash(prefix + QStringLiteral("/etc/sondel"));
}

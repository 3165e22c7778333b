#include "service_host/sondeldatalogmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "platform/ansi.h"
#include "platform/apppath.h"
#include "platform/hivestore.h"
#include "platform/librarytrust.h"
#include "platform/storefolder.h"

TRFDataLogService::TRFDataLogService() = default;
TRFDataLogService::~TRFDataLogService() { ServiceStop(); }

QString TRFDataLogService::HostVersion() { return QStringLiteral(SONDEL_HOST_VERSION); }

QString TRFDataLogService::EngineLibraryPath() {
  return GetLibraryPath() + QString::fromLatin1(kSondelLoggerEngineLibrary);
}

// Our libraries carry no version resource: a library that is there is of
// the suite's version; a missing one reports "0.0.0.0".
QString TRFDataLogService::EngineVersion() {
  const QString registered = ComClassLibraryPath(CLASS_SondelLoggerEngine);
  if (QFileInfo::exists(EngineLibraryPath()) || (!registered.isEmpty() && QFileInfo::exists(registered)))
    return HostVersion();
  return QStringLiteral("0.0.0.0");
}

// Beside the machine store: the one folder the service always finds, also
// when the settings themselves cannot be read.
QString TRFDataLogService::LogPath() {
  return QDir(MachineStoreFolder()).filePath(QStringLiteral("sondeldatalog.log"));
}

void TRFDataLogService::Log(const QString& text) {
  QDir().mkpath(MachineStoreFolder());
  // The store folder is shared with the group: a link put there in the
  // log's place is not followed.
  const int fd =
      ::open(QFile::encodeName(LogPath()).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0664);
  if (fd < 0) return;
  QFile log;
  if (!log.open(fd, QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  log.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text + u'\n').toUtf8());
}

bool TRFDataLogService::ServiceStart() {
  if (fEngine) return false;
  const bool started = StartEngine();
  Log(started ? QStringLiteral("%1 started").arg(QString::fromLatin1(kDisplayName))
              : QStringLiteral("%1 did not start: %2").arg(QString::fromLatin1(kDisplayName), fLastError));
  return started;
}

bool TRFDataLogService::StartEngine() {
  fLastError.clear();
  if (fEngine) return false;
  // Starting on defaults would serve other ports, folders and alarms than
  // the site configured.
  QString why;
  if (!CheckHive(gHiveRootSystem, &why)) {
    fLastError = QStringLiteral("Refusing to start on unreadable machine settings: %1").arg(why);
    return false;
  }
  ComPtr<ISondelServer> engine;
  const HRESULT hr = CoCreateInstance(CLASS_SondelLoggerEngine, IID_ISondelServer, engine.PutVoid());
  if (hr == E_ACCESSDENIED) {
    QString why;
    CheckTrustedLibrary(ComClassLibraryPath(CLASS_SondelLoggerEngine), &why);
    fLastError =
        QStringLiteral("Cannot create the logging engine %1: %2").arg(CLASS_SondelLoggerEngine.ToString(), why);
    return false;
  }
  if (FAILED(hr) || !engine) {
    fLastError = QStringLiteral("Cannot create the logging engine %1: %2. Register it with: sondel-regsvr %3")
                     .arg(CLASS_SondelLoggerEngine.ToString(), ComErrorText(hr), EngineLibraryPath());
    return false;
  }
  engine->SetServiceVersion(ToAnsi(HostVersion()).constData());
  engine->SetEngineVersion(ToAnsi(EngineVersion()).constData());
  const HRESULT started = engine->StartServer();
  if (FAILED(started)) {
    fLastError = QStringLiteral("The logging engine %1 did not start: %2")
                     .arg(CLASS_SondelLoggerEngine.ToString(), ComErrorText(started));
    return false;
  }
  fEngine = engine;
  return true;
}

bool TRFDataLogService::ServiceStop() {
  if (fEngine) {
    fEngine->StopServer();
    fEngine.Reset();
    Log(QStringLiteral("%1 stopped").arg(QString::fromLatin1(kDisplayName)));
  }
  return true;
}

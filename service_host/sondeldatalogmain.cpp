#include "sondeldatalogmain.h"

#include <QFileInfo>

#include "platform/ansi.h"
#include "platform/apppath.h"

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

bool TRFDataLogService::ServiceStart() { return StartEngine(); }

bool TRFDataLogService::StartEngine() {
  fLastError.clear();
  if (fEngine) return false;
  ComPtr<ISondelServer> engine;
  const HRESULT hr = CoCreateInstance(CLASS_SondelLoggerEngine, IID_ISondelServer, engine.PutVoid());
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
  }
  return true;
}

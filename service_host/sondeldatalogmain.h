#pragma once
// The data-log service: creates the logging engine component when the
// service starts and stops it with the service.
#include <QString>

#include "outside/logging_engine/sondelloggerengine_tlb.h"

class TRFDataLogService {
 public:
  static constexpr const char* kServiceName = "RFDataLogService";
  static constexpr const char* kDisplayName = "Sondel Data Service";

  TRFDataLogService();
  ~TRFDataLogService();

  bool ServiceStart();  // false when the engine could not be created or started
  bool ServiceStop();   // always true
  bool Running() const { return bool(fEngine); }
  // Why the last start failed, for the operator.
  QString LastError() const { return fLastError; }

  // The host's own log: starts, stops and why a start failed.
  static QString LogPath();
  static void Log(const QString& text);

  // Version texts handed to the engine.
  static QString HostVersion();
  static QString EngineLibraryPath();
  static QString EngineVersion();

 private:
  bool StartEngine();
  ComPtr<ISondelServer> fEngine;
  QString fLastError;
};

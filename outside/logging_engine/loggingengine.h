#pragma once
// The simulated logging engine: its own thread runs the protocol server, the
// scan timer and the data files, from Start until Stop.
#include <QString>
#include <functional>
#include <memory>

#include "platform/daynumber.h"

class QThread;

struct TEngineOptions {
  // Empty or negative: taken from the settings store.
  int port = -1;
  QString dataFolder;
  QString logsFolder;
  QString configPath;
  // Alarm mails waiting for the mail server. Empty: "mail" beside the
  // machine store's folder (/var/lib/sondel/mail when installed).
  QString mailFolder;
  // Empty: the setting kListenKey. "0.0.0.0" or "::" listens on every interface.
  QString listenAddress;
  int commandTimeoutMs = 10000;
  int idleTimeoutMs = 60000;
  std::function<TDateTime()> now;
};

class TSondelLoggerEngine {
 public:
  // Settings key of the engine configuration file (text); its default is
  // "sondelengine.conf" in the program folder.
  static inline const QString kConfigKey = QStringLiteral("EngineConfig");
  // Settings key of the address the protocol listens on (text); its default
  // is the loopback address, so only this machine reaches the service.
  static inline const QString kListenKey = QStringLiteral("EngineListenAddress");
  static inline const QString kDefaultListenAddress = QStringLiteral("127.0.0.1");

  TSondelLoggerEngine();
  ~TSondelLoggerEngine();

  void SetOptions(const TEngineOptions& options) { fOptions = options; }
  void SetServiceVersion(const QString& v) { fServiceVersion = v; }
  void SetEngineVersion(const QString& v) { fEngineVersion = v; }

  // Returns once the server listens (true) or failed to (false, error set).
  bool Start(QString& error);
  void Stop();
  bool Running() const { return fThread != nullptr; }
  quint16 Port() const { return fPort; }
  QString Address() const { return fAddress; }

 private:
  TEngineOptions fOptions;
  QString fServiceVersion, fEngineVersion;
  std::unique_ptr<QThread> fThread;
  quint16 fPort = 0;
  QString fAddress;
};

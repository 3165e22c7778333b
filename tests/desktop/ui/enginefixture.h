#pragma once
// The logging engine stand-in on a loopback port with a temporary data folder
// and its own receiver configuration, with the program's service client
// pointed at it. Construct after TUiTestEnvironment (it reads its settings).
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "outside/logging_engine/engineconfig.h"

class TSondelLoggerEngine;

class TEngineUnderTest {
 public:
  // config: the engine configuration text; scans every second, no history.
  explicit TEngineUnderTest(const QString& config = DefaultConfig());
  ~TEngineUnderTest();
  bool Started() const { return fError.isEmpty(); }
  QString Error() const { return fError; }
  quint16 Port() const;
  QString DataFolder() const { return fDir.path() + QStringLiteral("/data"); }
  QString ConfigPath() const { return fDir.path() + QStringLiteral("/engine.conf"); }
  // The configuration as the engine last saved it.
  TEngineConfig SavedConfig() const;
  // The serial on a receiver's channel, 0 when free.
  quint32 SerialOn(const QString& receiver, int channel) const;

  static QString DefaultConfig();

 private:
  QTemporaryDir fDir;
  std::unique_ptr<TSondelLoggerEngine> fEngine;
  QString fError;
};

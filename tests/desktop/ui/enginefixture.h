#pragma once
// The logging engine stand-in on a loopback port with a temporary data folder
// and its own receiver configuration, with the program's service client
// pointed at it. Construct after TUiTestEnvironment (it reads its settings).
#include <QObject>
#include <QPointer>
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

class TfrmConfiguration;
class TUiTestEnvironment;

// A widget test of the program's window on the engine stand-in: settings of
// the test's own, the engine, then the window; taken down in the reverse
// order, with the input dialog hook a test may have set.
class TWindowOnEngineTest : public QObject {
 protected:
  TWindowOnEngineTest();
  ~TWindowOnEngineTest() override;
  // Empty when the engine started, else why not.
  QString StartEngine(const QString& config = TEngineUnderTest::DefaultConfig());
  // The window, its pages refreshed from the engine.
  void OpenWindow();
  void TearDown();

  std::unique_ptr<TUiTestEnvironment> fEnv;
  std::unique_ptr<TEngineUnderTest> fEngine;
  QPointer<TfrmConfiguration> fWindow;
};

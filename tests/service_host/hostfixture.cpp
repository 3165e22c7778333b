/*
 * Shared setup for the service host tests: each test runs on an isolated environment. Helpers
 * register the engine library, write the engine's settings and config file, and read back the port
 * the engine logged.
 */
#include "tests/service_host/hostfixture.h"

#include <QDir>
#include <QFile>

#include "outside/logging_engine/engineconfig.h"
#include "outside/logging_engine/loggingengine.h"
#include "tests/support/engineport.h"
#include "tests/support/toolrunner.h"

// Points the unit folder at the temporary root, so INSTALL writes its unit there and not to the
// system folder.
void HostTest::SetUp() {
  ASSERT_TRUE(env.IsValid());
  env.Set("SONDEL_SYSTEMD_UNIT_DIR", (env.Root() + "/units").toLocal8Bit());
}

QString HostTest::Bin(const QString& program) { return BinDir() + "/" + program; }

void HostTest::RegisterEngine() {
  // The registration tool's standard error is printed when it fails.
  const TToolResult r = RunTool("sondel-regsvr", {Bin("libSondelLoggerEngine.so")});
  ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
}

quint16 HostTest::EnginePort() const { return EngineLogPort(Logs()); }

// System port 0 lets the system choose. A test that needs a given port must set it after this
// call, since this call resets it.
void HostTest::ConfigureEngine(int scanSeconds, int historyDays) {
  gSondelSettings->SetSystemPort(0);
  gSondelSettings->SetServiceIP("127.0.0.1");
  gSondelSettings->SetDocsPath(Data());
  gSondelSettings->SetLogsPath(Logs());
  const QString config = env.Root() + "/engine.conf";
  gSondelSettings->SetStringValue(TSondelLoggerEngine::kConfigKey, config);
  TEngineConfig cfg = TEngineConfig::Default();
  cfg.scanSeconds = scanSeconds;
  cfg.historyDays = historyDays;
  ASSERT_TRUE(cfg.Save(config));
}

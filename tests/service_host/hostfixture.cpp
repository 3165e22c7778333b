#include "hostfixture.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "outside/logging_engine/engineconfig.h"
#include "outside/logging_engine/loggingengine.h"

void HostTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  QDir().mkpath(dir.path() + "/registry");
  QDir().mkpath(dir.path() + "/app");
  qputenv("SONDEL_REGISTRY_DIR", (dir.path() + "/registry").toLocal8Bit());
  qputenv("SONDEL_APP_DIR", (dir.path() + "/app").toLocal8Bit());
  settings = std::make_unique<TSondelSettingsScope>();
}

void HostTest::TearDown() {
  settings.reset();
  qunsetenv("SONDEL_REGISTRY_DIR");
  qunsetenv("SONDEL_APP_DIR");
}

QString HostTest::Bin(const QString& program) {
  const QString dir = qEnvironmentVariable("SONDEL_BIN_DIR", QStringLiteral(SONDEL_TEST_BIN_DIR));
  return dir + "/" + program;
}

void HostTest::RegisterEngine() {
  QProcess p;
  p.setProcessEnvironment(ChildEnvironment());
  p.start(Bin("sondel-regsvr"), {Bin("libSondelLoggerEngine.so")});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

quint16 HostTest::FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::Any, 0);
  return probe.serverPort();
}

void HostTest::ConfigureEngine(quint16 port, int scanSeconds, int historyDays) {
  gSondelSettings->SetSystemPort(port);
  gSondelSettings->SetServiceIP("127.0.0.1");
  gSondelSettings->SetDocsPath(Data());
  gSondelSettings->SetLogsPath(dir.path() + "/logs");
  const QString config = dir.path() + "/engine.conf";
  gSondelSettings->SetStringValue(TSondelLoggerEngine::kConfigKey, config);
  TEngineConfig cfg = TEngineConfig::Default();
  cfg.scanSeconds = scanSeconds;
  cfg.historyDays = historyDays;
  ASSERT_TRUE(cfg.Save(config));
}

QProcessEnvironment HostTest::ChildEnvironment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SONDEL_REGISTRY_DIR", dir.path() + "/registry");
  env.insert("SONDEL_APP_DIR", dir.path() + "/app");
  env.insert("SONDEL_SYSTEMD_UNIT_DIR", dir.path() + "/units");
  return env;
}

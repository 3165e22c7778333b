// Golden transcripts of sondelctl against the simulated engine on a fixed
// clock. Each file: comment lines, then "$ ARGS" lines each followed by the
// expected standard output, "! " plus the first error line, and "[exit N]"
// for a non-zero status. SONDEL_UPDATE_GOLDEN=1 rewrites the files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "common/sondelsettings.h"
#include "outside/logging_engine/engineconfig.h"
#include "outside/logging_engine/loggingengine.h"

namespace {
const TDateTime kNoon = 46369.5;  // 2026-12-13 12:00

class SondelCtlGolden : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.path() + "/registry");
    QDir().mkpath(dir.path() + "/tmp");
    qputenv("SONDEL_REGISTRY_DIR", (dir.path() + "/registry").toLocal8Bit());
    qputenv("SONDEL_APP_DIR", dir.path().toLocal8Bit());
    settings = std::make_unique<TSondelSettingsScope>();
    TEngineConfig cfg = TEngineConfig::Default();
    cfg.historyDays = 1;
    cfg.Save(dir.path() + "/engine.conf");
    TEngineOptions o;
    o.port = 0;
    o.dataFolder = dir.path() + "/data";
    o.logsFolder = dir.path() + "/logs";
    o.configPath = dir.path() + "/engine.conf";
    o.now = [] { return kNoon; };
    engine.SetOptions(o);
    engine.SetServiceVersion("1.0.0.0");
    engine.SetEngineVersion("1.0.0.0");
    QString error;
    ASSERT_TRUE(engine.Start(error)) << error.toStdString();
  }
  void TearDown() override {
    engine.Stop();
    settings.reset();
    qunsetenv("SONDEL_REGISTRY_DIR");
    qunsetenv("SONDEL_APP_DIR");
  }

  QString Run(const QString& argLine) {
    QString line = argLine;
    line.replace("@DATA@", dir.path() + "/data").replace("@TMP@", dir.path() + "/tmp");
    QStringList args = QProcess::splitCommand(line);
    if (!line.contains("--port"))
      args = QStringList{"--host", "127.0.0.1", "--port", QString::number(engine.Port())} + args;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SONDEL_REGISTRY_DIR", dir.path() + "/registry");
    env.insert("SONDEL_APP_DIR", dir.path());
    env.insert("TMPDIR", dir.path() + "/tmp");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SONDELCTL_DIR "/sondelctl"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (!err.isEmpty()) out += "! " + err.section('\n', 0, 0) + "\n";
    if (p.exitCode() != 0) out += QString("[exit %1]\n").arg(p.exitCode());
    out.replace(dir.path() + "/data", "@DATA@").replace(dir.path() + "/tmp", "@TMP@").replace(dir.path(), "@DIR@");
    return out;
  }

  QTemporaryDir dir;
  std::unique_ptr<TSondelSettingsScope> settings;
  TSondelLoggerEngine engine;
};

TEST_P(SondelCtlGolden, TranscriptMatches) {
  const QString path = QString(SONDELCTL_GOLDEN_DIR "/") + GetParam();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  const QString expected = QString::fromUtf8(f.readAll());
  f.close();
  QString actual;
  for (const QString& line : expected.split('\n')) {
    if (line.startsWith("# ")) actual += line + "\n";
    if (!line.startsWith("$ ")) continue;
    actual += line + "\n" + Run(line.mid(2));
  }
  if (qEnvironmentVariableIsSet("SONDEL_UPDATE_GOLDEN")) {
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(actual.toUtf8());
    return;
  }
  EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Transcripts, SondelCtlGolden,
                         ::testing::Values("01_inventory.txt", "02_files.txt", "03_control.txt", "04_errors.txt"),
                         [](const auto& info) { return QString(info.param).section('.', 0, 0).mid(3).toStdString(); });
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's thread runs an event loop
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

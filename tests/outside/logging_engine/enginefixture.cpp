/*
 * Gives each engine test a core on a temporary data folder. SetUp turns history filling off and
 * calls MakeCore. The environment lambdas capture this, so the clock and the limits hash are read
 * at each call, and a test can change them without rebuilding the core.
 */
#include "tests/outside/logging_engine/enginefixture.h"

#include <QDir>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/samplebuffer.h"
#include "platform/datetimeformat.h"

void EngineTest::SetUp() {
  ASSERT_TRUE(dir.isValid());
  config = TEngineConfig::Default();
  config.historyDays = 0;
  MakeCore();
}

void EngineTest::MakeCore() {
  // Cleared first so that fields set by an earlier call do not carry over into the new core.
  env = {};
  env.dataFolder = Data();
  env.logsFolder = dir.path() + "/logs";
  env.configPath = dir.path() + "/engine.conf";
  env.alarmIntervalMinutes = alarmInterval;
  env.now = [this] { return clock; };
  env.limits = [this](quint32 serial) { return limits.value(serial); };
  // Daily files in month folders, as the naming rule gives them.
  env.fileName = [this](const QString& rx, TDateTime when) {
    return Data() + "/" + FormatDateTime("yyyy-mm", when) + "/" + FormatDateTime("yyyy-mmm-dd", when) + "_" + rx +
           ".drc";
  };
  config.Save(env.configPath);
  QDir().mkpath(Data());
  core = std::make_unique<TEngineCore>(env, config);
}

QStringList EngineTest::Ask(const QString& command) {
  QString text = QString::fromLatin1(core->Execute(command));
  // Chopping the final CR LF before splitting avoids an empty last element, so "OK\r\nLogging
  // running\r\n" gives two lines.
  EXPECT_TRUE(text.endsWith("\r\n"));
  text.chop(2);
  return text.split("\r\n");
}

int EngineTest::ScansInFile(const QString& path, int channels) {
  TRFDataStream stream;
  try {
    // Open can fail by returning false or by throwing ERfError, and both count as -1.
    if (!stream.Open(path)) return -1;
  } catch (const ERfError&) {
    return -1;
  }
  std::unique_ptr<TSondelSampleBuffer> buffer;
  if (channels == 8)
    buffer = std::make_unique<TSondelSampleBufferSingle>();
  else
    buffer = std::make_unique<TSondelSampleBufferMulti>();
  int n = 0;
  while (stream.ReadScan(*buffer)) ++n;
  return stream.ErrorCode() == 0 ? n : -1;
}

// Golden transcripts of sondelctl against the simulated engine on a fixed
// clock. Each file: comment lines, then "$ ARGS" lines each followed by the
// expected standard output, "! " plus the first error line, and "[exit N]"
// for a non-zero status. SONDEL_UPDATE_GOLDEN=1 rewrites the files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/simulatedengine.h"
#include "tests/support/toolrunner.h"

namespace {
// The clock value handed to the simulated engine in SetUp, so every run of a transcript starts
// from the same time.
const TDateTime kNoon = 46369.5;  // 2026-12-13 12:00

class SondelCtlGolden : public ::testing::TestWithParam<const char*> {
 protected:
  // The tmp folder must exist before any run, because Run points the tool's TMPDIR at it.
  void SetUp() override {
    ASSERT_TRUE(env.IsValid());
    QDir().mkpath(env.Root() + "/tmp");
    engine.SetServiceVersion("1.0.0.0");
    engine.SetEngineVersion("1.0.0.0");
    QString error;
    ASSERT_TRUE(StartSimulatedEngine(engine, {env.Root(), kNoon, 1}, &error)) << error.toStdString();
  }
  void TearDown() override { engine.Stop(); }

  // Turns one "$ " line into the text expected after it. Placeholders become real paths, and the
  // line is split with shell-like quoting. The engine's host and port go in front unless the line
  // names its own --port. Only the first error line is kept, and a non-zero status adds "[exit
  // N]".
  QString Run(const QString& argLine) {
    QString line = argLine;
    line.replace("@DATA@", env.Root() + "/data").replace("@TMP@", env.Root() + "/tmp");
    QStringList args = QProcess::splitCommand(line);
    if (!line.contains("--port"))
      args = QStringList{"--host", "127.0.0.1", "--port", QString::number(engine.Port())} + args;
    TToolRun run;
    run.environment = env.ChildEnvironment();
    run.environment->insert("TMPDIR", env.Root() + "/tmp");
    run.timeoutMs = 60000;
    const TToolResult r = RunTool("sondelctl", args, run);
    EXPECT_TRUE(r.finished);
    QString out = r.out;
    if (!r.err.isEmpty()) out += "! " + r.err.section('\n', 0, 0) + "\n";
    if (r.exitCode != 0) out += QString("[exit %1]\n").arg(r.exitCode);
    // The data and tmp paths are mapped back before the bare root; in the other order,
    // "<root>/data/x" would come out as "@DIR@/data/x" instead of "@DATA@/x".
    out.replace(env.Root() + "/data", "@DATA@").replace(env.Root() + "/tmp", "@TMP@").replace(env.Root(), "@DIR@");
    return out;
  }

  TIsolatedEnvironment env;
  TSondelLoggerEngine engine;
};

// Rebuilds the transcript from its "# " and "$ " lines alone, each "$ " line followed by what Run
// gives now. The stored output lines are dropped, so the whole text matches only when every
// command's output does.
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

// Test names drop the extension and the three-character prefix: "01_inventory.txt" becomes
// "inventory".
INSTANTIATE_TEST_SUITE_P(Transcripts, SondelCtlGolden,
                         ::testing::Values("01_inventory.txt", "02_files.txt", "03_control.txt", "04_errors.txt"),
                         [](const auto& info) { return QString(info.param).section('.', 0, 0).mid(3).toStdString(); });
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's thread runs an event loop
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

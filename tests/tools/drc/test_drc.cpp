// drc against files written by an implementation of the format of its own
// (fixtures/make_fixtures.py), with golden outputs. DRC_UPDATE_GOLDEN=1
// rewrites the golden files.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

namespace {

// Run uses this folder as the working directory, so cases name fixture files without a path.
QString Fixtures() { return SourceDir() + "/tests/tools/drc/fixtures"; }

struct Result {
  int code = -1;
  QByteArray out, err;
};

class Drc : public testing::Test {
 protected:
  // Lives as long as each test, so every drc run of a test sees the same isolated environment.
  TIsolatedEnvironment env{TIsolatedEnvironment::kDeferSettings};
  QTemporaryDir work;

  // Kept in the temporary work folder, not the fixtures, so cases pass this absolute path.
  QString EmptyPath() const { return work.filePath("empty.drc"); }
  void PutEmpty() {
    QFile f(EmptyPath());
    // Opening for writing creates a zero-byte file; it is closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  // input is fed to drc's standard input, which write reads; a run still going after 120 s fails
  // the test, but its result is returned anyway.
  Result Run(const QStringList& args, const QByteArray& input = QByteArray()) {
    TToolRun run;
    run.input = input;
    run.workingDirectory = Fixtures();
    run.timeoutMs = 120000;
    const TToolResult r = RunTool("drc", args, run);
    EXPECT_TRUE(r.finished);
    return {r.exitCode, r.stdOut, r.stdErr};
  }
};

// Each case's stdout must match its golden file byte for byte; verify_bad expects exit 1 because
// one of its files is damaged.
TEST_F(Drc, GoldenOutputs) {
  const struct {
    const char* golden;
    QStringList args;
    int code;
  } cases[] = {
      {"info_v2_multi", {"info", "v2_multi.drc"}, 0},
      {"info_noheader", {"info", "noheader.drc"}, 0},
      {"info_damaged", {"info", "damaged.drc"}, 0},  // announces 5 scans, holds 2 a reader gets
      {"dump_v2_multi", {"dump", "v2_multi.drc"}, 0},
      {"dump_v1_kind1", {"dump", "v1_kind1.drc"}, 0},
      {"dump_kind2", {"dump", "kind2.drc"}, 0},
      {"dump_damaged", {"dump", "damaged.drc"}, 0},
      {"dump_noheader", {"dump", "--layout", "1", "noheader.drc"}, 0},
      {"verify_good", {"verify", "v2_multi.drc", "v1_kind1.drc", "kind2.drc", "2008-Feb-29_RA.drc"}, 0},
      {"verify_bad", {"verify", "damaged.drc", "v2_multi.drc", "noheader.drc"}, 1},
      {"collect_two_receivers", {"collect", "2008-Feb-29_RB.drc", "2008-Feb-29_RA.drc"}, 0},
      {"collect_interval", {"collect", "--interval", "2", "--end-minute", "7", "2008-Feb-29_RA.drc"}, 0},
      {"collect_window",
       {"collect", "--start-minute", "59", "--start-hour", "9", "--end-minute", "5", "2008-Feb-29_RB.drc"},
       0},
  };
  // With DRC_UPDATE_GOLDEN set, outputs overwrite the golden files and only exit codes are
  // checked.
  const bool update = qEnvironmentVariableIsSet("DRC_UPDATE_GOLDEN");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err.constData();
    QFile golden(SourceDir() + "/tests/tools/drc/golden/" + c.golden + ".jsonl");
    if (update) {
      // Truncate matters: a shorter new output must not keep the tail of the old file.
      ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
      golden.write(r.out);
      continue;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    // Compared as std::string so a mismatch prints both texts in full.
    EXPECT_EQ(r.out.toStdString(), golden.readAll().toStdString());
  }
}

TEST_F(Drc, WriteRoundTripsADump) {
  // The dump of the multi-scan fixture is the input that write turns back into a data file.
  const QByteArray dump = Run({"dump", "v2_multi.drc"}).out;
  // Three writes: default kind and layout, kind 2, then kind 3 with layout 4.
  const struct { QStringList options; } cases[] = {{{}}, {{"--kind", "2"}}, {{"--kind", "3", "--layout", "4"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.join(' ').toStdString());
    const QString out = work.filePath("rt.drc");
    const Result w = Run(QStringList{"write", out} + c.options, dump);
    ASSERT_EQ(w.code, 0) << w.err.constData();
    EXPECT_EQ(Run({"verify", out}).code, 0);
    QList<QByteArray> again = Run({"dump", out}).out.split('\n');
    QList<QByteArray> before = dump.split('\n');
    // The same number of lines means write kept every scan.
    ASSERT_EQ(again.size(), before.size());
    // Every scan line is the same; only the closing offset differs.
    for (int i = 0; i + 2 < before.size(); ++i) EXPECT_EQ(again[i], before[i]);
  }
  // Kind 1 holds 8 channels: a channel 31 does not fit.
  const Result k1 = Run({"write", work.filePath("k1.drc"), "--kind", "1"}, dump);
  // Exit 2 and no file left behind: the channel check stops write before it creates the output.
  EXPECT_EQ(k1.code, 2);
  EXPECT_TRUE(k1.err.contains("channel 31")) << k1.err.constData();
  EXPECT_FALSE(QFile::exists(work.filePath("k1.drc")));
}

TEST_F(Drc, BadArgumentsAndInputs) {
  // Created before the table because three cases name it.
  PutEmpty();
  const struct {
    QStringList args;
    QByteArray input;
    int code;
    const char* message;
  } cases[] = {
      {{}, {}, 2, "no command given"},
      {{"bogus"}, {}, 2, "unknown command"},
      {{"info"}, {}, 2, "exactly one file"},
      {{"info", "missing.drc"}, {}, 2, "missing.drc"},
      {{"dump", "--layot", "1", "v2_multi.drc"}, {}, 2, "unknown option --layot"},
      {{"dump", "--layout", "x", "v2_multi.drc"}, {}, 2, "whole number"},
      {{"dump", "noheader.drc"}, {}, 2, "--layout"},
      {{"collect", "missing.drc"}, {}, 2, "no such data file"},
      {{"collect", "--interval"}, {}, 2, "whole number"},
      {{"collect", "--start-hour", "25", "2008-Feb-29_RA.drc"}, {}, 2, "--start-hour 25 is out of range (0 to 23)"},
      {{"collect", "--interval", "0", "2008-Feb-29_RA.drc"}, {}, 2, "--interval 0 is out of range (1 to 1440)"},
      {{"collect", "--end-minute", "60", "2008-Feb-29_RA.drc"}, {}, 2, "--end-minute 60"},
      {{"verify", "missing.drc", "v2_multi.drc"}, {}, 2, "missing.drc"},
      {{"info", EmptyPath()}, {}, 2, "No data in stream file."},
      {{"write", EmptyPath() + ".out"},
       "{\"time\": 1, \"channels\": [{\"ch\": 1, \"sn\": 1, \"port\": 300}]}\n",
       2,
       "line 1: \"port\""},
      {{"write", EmptyPath() + ".out"}, "not json\n", 2, "line 1"},
      {{"write", EmptyPath() + ".out", "--kind", "4"}, {}, 2, "--kind"},
  };
  // Each case checks the exit code and that stderr contains the message as a substring.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Result r = Run(c.args, c.input);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
    // Only collect is held to a single stderr line here.
    if (c.args.value(0) == "collect") {
      EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << r.err.constData();
    }
  }
  // An empty file fails verification (it has no header) without stopping it.
  const Result v = Run({"verify", EmptyPath(), "v1_kind1.drc"});
  // Exit 1 means a file failed verification, apart from 2 for usage errors; v1_kind1 is still
  // checked after the empty file.
  EXPECT_EQ(v.code, 1);
  // The empty file's failure is reported on stdout with offset 0 and error code 1.
  EXPECT_TRUE(v.out.contains("\"error_code\":1, \"offset\":0, \"reason\":\"No data in stream file.\""))
      << v.out.constData();
}

}  // namespace

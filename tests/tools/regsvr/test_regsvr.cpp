/*
 * Drives the regsvr tool through the shared RunTool helper, with an isolated environment in place
 * of a hand-made temporary directory, and checks the same outcomes: register, then unregister
 * silently, then a table of failures, each with its own exit code and error text. Exec builds a
 * TToolRun from the environment's child environment, adds the failure switch when asked, and runs
 * the tool in the registry directory. Registered reads the classes root directly in this process.
 * The failure table expects exit code 2 for usage errors, 3 for a library that cannot be loaded, 4
 * for a missing entry point and 5 when the library reports failure.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "platform/com.h"
#include "platform/registry.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/platform/counter_component.h"
#include "tests/support/toolrunner.h"

namespace {
struct Outcome {
  int code;
  QString out, err;
};

class Regsvr : public testing::Test {
 protected:
  // env is constructed before SetUp, so an invalid environment stops the test here before any tool
  // runs.
  void SetUp() override { ASSERT_TRUE(env.IsValid()); }
  Outcome Exec(const QStringList& args, bool failRegister = false) {
    TToolRun run;
    run.environment = env.ChildEnvironment();
    // Inserted into the child's copy only; this process's environment is left as it is.
    if (failRegister) run.environment->insert("SONDEL_TEST_FAIL_REGISTER", "1");
    // A relative library name such as "nowhere.so" is looked for in this directory, where it does
    // not exist.
    run.workingDirectory = env.RegistryDir();
    run.timeoutMs = 60000;
    const TToolResult r = RunTool(REGSVR, args, run);
    // A run that did not finish within 60 seconds is reported, but its exit code and output are
    // still returned for the checks that follow.
    EXPECT_TRUE(r.finished);
    return {r.exitCode, r.out, r.err};
  }
  bool Registered() { return TRegistry(THive::ClassesRoot).KeyExists("\\CLSID\\" + CLSID_TestCounter.ToString()); }
  TIsolatedEnvironment env{TIsolatedEnvironment::kDeferSettings};
};

TEST_F(Regsvr, RegistersAndUnregisters) {
  Outcome r = Exec({TEST_COMPONENT});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QString("DllRegisterServer in %1 succeeded.\n").arg(TEST_COMPONENT));
  EXPECT_TRUE(Registered());

  // "-u" with "-s" must unregister with no output at all.
  r = Exec({"-u", "-s", TEST_COMPONENT});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(Registered());
}

TEST_F(Regsvr, FailuresHaveTheirExitCodes) {
  const struct {
    const char* what;
    QStringList args;
    bool failRegister;
    int code;
    const char* errPart;
  } cases[] = {
      {"no argument", {}, false, 2, "no library given (see sondel-regsvr --help)"},
      {"two libraries", {TEST_COMPONENT, TEST_COMPONENT}, false, 2, "one library only"},
      {"unknown switch", {"-x", TEST_COMPONENT}, false, 2, "unknown option -x"},
      {"missing file", {"nowhere.so"}, false, 3, "cannot load nowhere.so: no such file"},
      {"no entry point", {TEST_NOEXPORT}, false, 4, "DllRegisterServer entry point was not found"},
      {"no unregister entry", {"/u", TEST_NOEXPORT}, false, 4, "DllUnregisterServer entry point"},
      {"library reports failure", {TEST_COMPONENT}, true, 5, "failed: Could not register the class (0x80040201)"},
  };
  for (const auto& c : cases) {
    const Outcome r = Exec(c.args, c.failRegister);
    EXPECT_EQ(r.code, c.code) << c.what;
    // Only a part of each message is matched, and every failure must leave standard output empty.
    EXPECT_TRUE(r.err.contains(c.errPart)) << c.what << ": " << r.err.toStdString();
    EXPECT_EQ(r.out, "") << c.what;
  }
  // After every failing case, including the one where the library itself was called, the class key
  // must still be absent.
  EXPECT_FALSE(Registered());
}
}  // namespace

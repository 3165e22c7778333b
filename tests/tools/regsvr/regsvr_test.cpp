/*
 * Runs the regsvr tool as a child process on a test component and checks its exit code, its output
 * on both streams and whether the component's CLSID key exists under the classes root. Each run
 * gets a fresh temporary directory, passed to the child in SONDEL_REGISTRY_DIR and used as its
 * working directory. Registered sets the same variable in this process around a single KeyExists
 * call, so both sides look in the same directory. In the first test the unregister run must follow
 * the register run, because it checks that the key written by the first run is gone.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/com.h"
#include "platform/registry.h"
#include "test_component.h"

namespace {
struct Outcome {
  int code;
  QString out, err;
};

class Regsvr : public testing::Test {
 protected:
  // ASSERT here ends the test before any run if the temporary directory could not be made, since
  // every run and every registry check needs it.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  Outcome Exec(const QStringList& args, bool failRegister = false) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SONDEL_REGISTRY_DIR", dir.path());
    // Set only on request; the "library reports failure" case uses it to make the component's own
    // registration fail and expects exit code 5.
    if (failRegister) env.insert("SONDEL_TEST_FAIL_REGISTER", "1");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(REGSVR, args);
    // Waits at most 60 seconds; EXPECT rather than ASSERT, so a hung run is reported and the test
    // goes on with whatever exit code and output QProcess holds.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
  }
  bool Registered() {
    qputenv("SONDEL_REGISTRY_DIR", dir.path().toLocal8Bit());
    const bool there = TRegistry(THive::ClassesRoot).KeyExists("\\CLSID\\" + CLSID_TestCounter.ToString());
    // Unset right after the one read, so the variable is set in this process only for this check.
    qunsetenv("SONDEL_REGISTRY_DIR");
    return there;
  }
  QTemporaryDir dir;
};

TEST_F(Regsvr, RegistersAndUnregisters) {
  Outcome r = Exec({TEST_COMPONENT});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QString("DllRegisterServer in %1 succeeded.\n").arg(TEST_COMPONENT));
  EXPECT_TRUE(Registered());

  // -u unregisters and -s keeps standard output empty, so success shows only as exit code 0 and a
  // missing key.
  r = Exec({"-u", "-s", TEST_COMPONENT});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(Registered());
}

// Expected exit codes: 2 for bad arguments, 3 when the library cannot be loaded, 4 for a missing
// entry point, 5 when the library's registration call fails; "/u" counts as the unregister switch
// like "-u".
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
    EXPECT_TRUE(r.err.contains(c.errPart)) << c.what << ": " << r.err.toStdString();
    EXPECT_EQ(r.out, "") << c.what;
  }
  // None of the failed runs, not even the one that reached the library, may leave the class
  // registered.
  EXPECT_FALSE(Registered());
}
}  // namespace

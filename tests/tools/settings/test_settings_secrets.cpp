// Passwords given to sondel-settings: read from standard input with "-", so
// they never show in the process list, and refused with a clear message
// when a zero or control character would cut or change them.
#include <gtest/gtest.h>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

namespace {
// Feeds input to the tool's standard input and waits up to 60 seconds.
TToolResult Settings(const QStringList& args, const QByteArray& input = {}) {
  TToolRun run;
  run.input = input;
  run.timeoutMs = 60000;
  return RunTool("sondel-settings", args, run);
}

TEST(SettingsSecrets, ProtectedValueFromStandardInput) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  ASSERT_TRUE(env.IsValid());
  const struct {
    const char* what;
    QStringList write;
    QByteArray input;
    QStringList read;
    const char* expected;
  } cases[] = {
      {"named setting", {"put", "ArchiveUserPass", "-"}, "s3cret pass\n", {"show", "ArchiveUserPass"}, "s3cret pass"},
      {"line ending CR LF, text after the first line ignored",
       {"set", "AGPass", "-", "--type", "protected"},
       "w3b\r\nnext line\n",
       {"get", "AGPass", "--type", "protected"},
       "w3b"},
      {"no line ending", {"put", "ArchiveUserPass", "-"}, "last", {"show", "ArchiveUserPass"}, "last"},
      {"a dash for plain text stays a dash",
       {"put", "ArchiveUserId", "-"},
       "ignored\n",
       {"show", "ArchiveUserId"},
       "-"},
  };
  // Each case writes in one run and reads back in a separate one, so the value must have been
  // stored.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TToolResult w = Settings(c.write, c.input);
    ASSERT_EQ(w.exitCode, 0) << w.err.toStdString();
    const TToolResult r = Settings(c.read);
    // Trimmed, so the line ending the tool prints is not compared.
    EXPECT_EQ(r.out.trimmed(), c.expected);
  }
  // Stored enciphered, as any protected value.
  EXPECT_TRUE(Settings({"get", "ArchiveUserPass"}).out.startsWith("X-PASS:"));
}

TEST(SettingsSecrets, ControlCharactersInAccountsAndPasswordsAreRefused) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  ASSERT_TRUE(env.IsValid());
  // Known values stored first, so the checks after the loop prove the refused writes changed
  // nothing.
  ASSERT_EQ(Settings({"put", "ArchiveUserId", "archiver"}).exitCode, 0);
  ASSERT_EQ(Settings({"put", "ArchiveUserPass", "kept"}).exitCode, 0);
  const struct {
    const char* what;
    QStringList args;
    QByteArray input;
    const char* message;
  } cases[] = {
      {"tab in the account", {"put", "ArchiveUserId", "arch\tiver"}, {}, "ArchiveUserId cannot hold a zero or another"},
      {"line break in the domain", {"put", "ArchiveUserDomain", "a\nb"}, {}, "ArchiveUserDomain cannot hold"},
      {"zero in a password from input", {"put", "ArchiveUserPass", "-"}, QByteArray("pa\0ss\n", 6), "zero or"},
      {"escape in a password", {"put", "ArchiveUserPass", "pa\x1bss"}, {}, "control character"},
      {"control character in another protected value",
       {"set", "AGPass", "x\x01y", "--type", "protected"},
       {},
       "a protected value cannot hold a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TToolResult r = Settings(c.args, c.input);
    // A refused value is a usage error: exit code 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
  }
  // Every refused write left both stored values as they were.
  EXPECT_EQ(Settings({"show", "ArchiveUserId"}).out.trimmed(), "archiver");
  EXPECT_EQ(Settings({"show", "ArchiveUserPass"}).out.trimmed(), "kept");
}
}  // namespace

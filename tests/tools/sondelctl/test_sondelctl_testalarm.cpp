// "sondelctl testalarm" against the engine stand-in and a real mail server
// that requires STARTTLS and a sign-in: the settings are made with
// sondel-settings as a site would, the mail arrives readable, and a refused
// sign-in ends in exit status 1 with the server's answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/simulatedengine.h"
#include "tests/support/smtptestserver.h"
#include "tests/support/toolrunner.h"

namespace {
// Starts the mail server first, because its port and CA file go into the settings. Then it writes
// every SMTP setting through sondel-settings, and only after that starts the engine.
class SondelCtlTestAlarm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.IsValid());
    QString error;
    ASSERT_TRUE(mail.Start(&error)) << error.toStdString();
    Settings({"set", "SMTPHost", "127.0.0.1"});
    Settings({"set", "SMTPPort", QString::number(mail.Port()), "--type", "int"});
    Settings({"set", "SMTPSecurity", "1", "--type", "int"});
    Settings({"set", "SMTPUser", "alarms"});
    Settings({"set", "SMTPPass", "Frost-42", "--type", "protected"});
    Settings({"set", "SMTPCAFile", mail.CAFile()});
    ASSERT_TRUE(StartSimulatedEngine(engine, {env.Root(), 46369.5, 0}, &error)) << error.toStdString();
  }
  void TearDown() override { engine.Stop(); }

  // A failed ASSERT here returns from this helper only; the failure is recorded and SetUp carries
  // on.
  void Settings(const QStringList& args) {
    const TToolResult r = RunTool("sondel-settings", args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  // Sends the test alarm to one fixed address, which the checks below look for in the output.
  TToolResult TestAlarm() {
    return RunTool("sondelctl",
                   {"--host", "127.0.0.1", "--port", QString::number(engine.Port()), "testalarm", "ops@plant.example"});
  }

  TIsolatedEnvironment env;
  TSmtpTestServer mail;
  TSondelLoggerEngine engine;
};

// The first run must be accepted and delivered. The password is then changed without restarting
// the engine, so the second run shows whether the new value is used and how a refusal is reported.
TEST_F(SondelCtlTestAlarm, DeliversWithSignInAndTellsARefusedOne) {
  TToolResult r = TestAlarm();
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(
      r.out.contains(QStringLiteral("OK    mail to ops@plant.example accepted by 127.0.0.1:%1: 250 ").arg(mail.Port())))
      << r.out.toStdString();
  // Waits for the server to record the mail rather than reading its list right after the tool
  // exits.
  ASSERT_TRUE(mail.WaitForMails(1));
  const QJsonObject got = mail.Mails().value(0);
  EXPECT_EQ(got["subject"].toString(), "Sondel test alarm");
  EXPECT_EQ(got["user"].toString(), "alarms");
  EXPECT_FALSE(got["date"].toString().isEmpty());
  EXPECT_FALSE(got["message_id"].toString().isEmpty());

  Settings({"set", "SMTPPass", "wrong", "--type", "protected"});
  r = TestAlarm();
  EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("FAIL  mail to ops@plant.example not sent: 127.0.0.1:")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("535 5.7.8 Authentication credentials invalid")) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains("wrong")) << "the password is never shown";
  // Still one mail: the refused attempt delivered nothing.
  EXPECT_EQ(mail.Mails().size(), 1);
  EXPECT_TRUE(QDir(env.Root() + "/mail").entryList({"*.mail"}).isEmpty()) << "a test mail is never queued";
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's thread runs an event loop
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

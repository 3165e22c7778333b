// The mail server probe of the alarm page: the settings' server, greeting
// and sign-in; a failure says why and never throws.
#include "common/webalarm/smtpprobe.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/smtptestserver.h"

#include <gtest/gtest.h>

namespace {

TEST(SmtpProbe, ReadsTheGreetingOfTheSettingsServer) {
  TIsolatedEnvironment settings;
  TSmtpTestServer server({TSmtpTestServerSetup::kPlain, 0, QString(), QString()});
  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  gSondelSettings->SetAlarmSMTPHost(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
  QString greeting = QStringLiteral("stale");
  EXPECT_TRUE(CheckSMTPServer(greeting));
  EXPECT_TRUE(greeting.startsWith(QStringLiteral("220 "))) << greeting.toStdString();
}

// An empty host is refused with a message naming the setting. The closed port case calls
// ProbeSMTPServer directly with its own settings, and reached must be cleared from its starting
// true. The message must begin with "cannot reach" and the host.
TEST(SmtpProbe, FailuresSayWhy) {
  TIsolatedEnvironment settings;
  gSondelSettings->SetAlarmSMTPHost(QString());
  QString text = QStringLiteral("stale");
  EXPECT_FALSE(CheckSMTPServer(text));
  EXPECT_EQ(text, QStringLiteral("no mail server is set (setting SMTPHost)"));

  TSmtpSettings closed;
  closed.host = QStringLiteral("127.0.0.1");
  closed.port = ClosedPort();
  bool reached = true;
  EXPECT_FALSE(ProbeSMTPServer(closed, text, &reached));
  EXPECT_FALSE(reached);
  EXPECT_TRUE(text.startsWith(QStringLiteral("cannot reach 127.0.0.1:"))) << text.toStdString();
}

}  // namespace

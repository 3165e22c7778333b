// The mail server probe: connect, read the greeting, never throw.
#include "common/webalarm/smtpprobe.h"

#include "isolatedenvironment.h"
#include "scriptedserver.h"

#include <gtest/gtest.h>

namespace {

TEST(SmtpProbe, ReadsTheGreetingLine) {
  TScriptedServer server(
      [](QTcpSocket& s) { TScriptedServer::Send(s, "220 mail.example ESMTP ready\r\n250 more\r\n"); });
  QString greeting = QStringLiteral("stale");
  EXPECT_TRUE(ProbeSMTPServer(QStringLiteral("127.0.0.1"), server.Port(), greeting));
  EXPECT_EQ(greeting, QStringLiteral("220 mail.example ESMTP ready"));
}

TEST(SmtpProbe, RefusedConnectionIsFalseWithEmptyText) {
  QString greeting = QStringLiteral("stale");
  EXPECT_FALSE(ProbeSMTPServer(QStringLiteral("127.0.0.1"), ClosedPort(), greeting));
  EXPECT_TRUE(greeting.isEmpty());
}

TEST(SmtpProbe, EmptyHostSettingIsFalse) {
  TIsolatedEnvironment settings;
  gSondelSettings->SetAlarmSMTPHost(QString());
  QString greeting = QStringLiteral("stale");
  EXPECT_FALSE(CheckSMTPServer(greeting));
  EXPECT_TRUE(greeting.isEmpty());
}

}  // namespace

// Sending and the server test against a real mail server (aiosmtpd) that
// requires STARTTLS or TLS and a sign-in, with a certificate of the test's.
#include "common/mail/mailmessage.h"
#include "common/mail/smtpclient.h"

#include "tests/support/scriptedserver.h"
#include "tests/support/smtptestserver.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <functional>

namespace {
using TMode = TSmtpTestServerSetup::TMode;

// Points the client at the local test server and trusts the test's own CA file. kTls selects
// immediate TLS and every other mode STARTTLS. A 5 s step limit keeps failing cases short.
TSmtpSettings SettingsFor(const TSmtpTestServer& server) {
  TSmtpSettings s;
  s.host = QStringLiteral("127.0.0.1");
  s.port = server.Port();
  s.security = server.Setup().mode == TSmtpTestServerSetup::kTls ? ssTls : ssStartTls;
  s.user = server.Setup().user;
  s.password = server.Setup().password;
  s.caFile = server.CAFile();
  s.stepSeconds = 5;
  return s;
}

// Builds the envelope from MailText, so the server receives a full message with its headers and
// encoded subject.
TMailEnvelope Mail(const QString& subject) {
  const TMailMessage m{"sondel@plant.example", {"ops@plant.example"}, subject, "Kühlraum 9.1 °C\n"};
  return {m.from, m.to, MailText(m, QDateTime::currentDateTime(), NewMessageId(m.from))};
}

TEST(SmtpClient, DeliversWithSignInOverStartTlsAndTls) {
  // Both secure modes must deliver the same mail; a fresh server is started for each mode.
  for (TMode mode : {TSmtpTestServerSetup::kStartTls, TSmtpTestServerSetup::kTls}) {
    TSmtpTestServer server({mode});
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    TSmtpAnswer answer;
    ASSERT_TRUE(SendSmtpMail(SettingsFor(server), Mail("Sondel alarm: Kühlraum Süd"), &answer, &error))
        << error.toStdString();
    EXPECT_TRUE(answer.reached);
    // 235 is the SMTP reply for a successful AUTH.
    EXPECT_TRUE(answer.signIn.startsWith("235")) << answer.signIn.toStdString();
    EXPECT_EQ(answer.last, "250 2.0.0 OK queued as 1");
    ASSERT_TRUE(server.WaitForMails(1));
    // The server reports each received mail as a JSON object. The subject comes back decoded and
    // the body with CRLF line ends.
    const QJsonObject got = server.Mails().value(0);
    EXPECT_EQ(got["user"].toString(), "alarms");
    EXPECT_TRUE(got["tls"].toBool());
    EXPECT_EQ(got["subject"].toString(), "Sondel alarm: Kühlraum Süd");
    EXPECT_EQ(got["body"].toString(), "Kühlraum 9.1 °C\r\n");
    EXPECT_EQ(got["to"].toArray().first().toString(), "ops@plant.example");
    EXPECT_TRUE(got["message_id"].toString().endsWith("@plant.example>"));
    EXPECT_FALSE(got["date"].toString().isEmpty());
  }
}

// Each case starts from working settings and changes one thing. reached says whether a connection
// was made before the failure: the CA file and clear-password checks fail before connecting.
TEST(SmtpClient, FailuresNameTheStepAndTheServersAnswer) {
  const struct {
    const char* name;
    TMode mode;
    std::function<void(TSmtpSettings&)> change;
    bool reached;
    QStringList said;  // parts of the error
  } cases[] = {
      {"wrong password",
       TSmtpTestServerSetup::kStartTls,
       [](TSmtpSettings& s) { s.password = "frost-42"; },
       true,
       {"refused the sign-in as alarms", "535 5.7.8 Authentication credentials invalid"}},
      {"certificate not trusted",
       TSmtpTestServerSetup::kStartTls,
       [](TSmtpSettings& s) { s.caFile.clear(); },
       true,
       {"certificate of 127.0.0.1:"}},
      {"no STARTTLS offered",
       TSmtpTestServerSetup::kPlain,
       [](TSmtpSettings& s) { s.caFile.clear(); },
       true,
       {"does not offer STARTTLS"}},
      {"missing CA file",
       TSmtpTestServerSetup::kStartTls,
       [](TSmtpSettings& s) { s.caFile = "/nonexistent.pem"; },
       false,
       {"cannot read the CA file /nonexistent.pem (setting SMTPCAFile)"}},
      {"password in clear over the network",
       TSmtpTestServerSetup::kPlain,
       [](TSmtpSettings& s) {
         // A sign-in with ssNone toward a remote host is refused before any connection, so reached
         // stays false.
         s.host = "mail.plant.example";
         s.security = ssNone;
       },
       false,
       {"would send the password in clear"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSmtpTestServer server({c.mode});
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    TSmtpSettings s = SettingsFor(server);
    c.change(s);
    TSmtpAnswer answer;
    EXPECT_FALSE(SendSmtpMail(s, Mail("x"), &answer, &error));
    EXPECT_EQ(answer.reached, c.reached);
    for (const QString& part : c.said) EXPECT_TRUE(error.contains(part)) << error.toStdString();
    // Checked in every case, including the wrong-password case where the password itself was
    // changed.
    EXPECT_FALSE(error.contains(s.password)) << "the password is never told";
    // No failing case may leave a mail on the server.
    EXPECT_TRUE(server.Mails().isEmpty());
  }
}

TEST(SmtpClient, AStalledServerEndsAtTheStepsTimeLimit) {
  // The stalling server accepts the connection, as reached shows below, and then does not answer.
  TSmtpTestServer server({TSmtpTestServerSetup::kStall});
  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  TSmtpSettings s = SettingsFor(server);
  s.security = ssNone;
  s.user.clear();
  // One second per step keeps the test short, and the error must name that limit.
  s.stepSeconds = 1;
  TSmtpAnswer answer;
  EXPECT_FALSE(SendSmtpMail(s, Mail("x"), &answer, &error));
  EXPECT_TRUE(answer.reached);
  EXPECT_TRUE(error.contains("did not answer in time (1 s for each step)")) << error.toStdString();
}

TEST(SmtpClient, AServerThatIsDownIsNotReached) {
  TSmtpSettings s;
  s.host = "127.0.0.1";
  // The port has no listener, so connecting fails and reached stays false.
  s.port = ClosedPort();
  QString error;
  TSmtpAnswer answer;
  EXPECT_FALSE(TestSmtpServer(s, &answer, &error));
  EXPECT_FALSE(answer.reached);
  EXPECT_TRUE(error.startsWith(QStringLiteral("cannot reach 127.0.0.1:%1").arg(s.port))) << error.toStdString();
}

// The server test greets and signs in without sending. The same server then refuses a wrong
// password with 535, and its mailbox stays empty.
TEST(SmtpClient, ServerTestSignsInAndSendsNothing) {
  TSmtpTestServer server;
  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  TSmtpAnswer answer;
  ASSERT_TRUE(TestSmtpServer(SettingsFor(server), &answer, &error)) << error.toStdString();
  EXPECT_TRUE(answer.greeting.startsWith("220 ")) << answer.greeting.toStdString();
  EXPECT_EQ(answer.signIn, "235 2.7.0 Authentication successful");
  TSmtpSettings wrong = SettingsFor(server);
  wrong.password = "nope";
  EXPECT_FALSE(TestSmtpServer(wrong, &answer, &error));
  EXPECT_TRUE(error.contains("535")) << error.toStdString();
  EXPECT_TRUE(server.Mails().isEmpty());
}
}  // namespace

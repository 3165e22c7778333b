// Test and alarm mails of the engine against a real mail server that
// requires STARTTLS and a sign-in: test mails answer at once and are never
// kept; alarm mails wait in the spool while the server is away, also across
// a restart, and go out when it is back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/outside/logging_engine/enginefixture.h"
#include "outside/logging_engine/enginelog.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/smtptestserver.h"

namespace {
// Replaces the default setup with one receiver that holds one temperature and humidity
// transmitter, serial 4711 on channel 1, whose limits the fixture's lookup reads from the hash.
class EngineMailTest : public EngineTest {
 protected:
  void SetUp() override {
    // Set before any core exists and removed only after the core is gone, so it is in place for
    // every core a test builds.
    qputenv("SONDEL_MAIL_RETRY_MS", "50");
    // EngineTest::SetUp is not called, so no core exists until MakeMailCore.
    ASSERT_TRUE(dir.isValid());
    config = TEngineConfig::Default();
    config.historyDays = 0;
    TSimReceiver rx;
    rx.name = "Lager";
    TSimTransmitter tx;
    tx.channel = 1;
    tx.serial = 4711;
    tx.kind = TSimKind::TempHumidity;
    tx.name = "Kühlraum Süd";
    rx.transmitters << tx;
    config.receivers = {rx};
    limits.insert(4711, {-60, -50, 0, 0});  // every reading is too warm
  }
  void TearDown() override {
    core.reset();
    qunsetenv("SONDEL_MAIL_RETRY_MS");
  }
  // The engine on the mail server `s`, which may be down yet.
  void MakeMailCore(TSmtpTestServer& s) {
    QString error;
    ASSERT_TRUE(s.MakeCertificate(&error)) << error.toStdString();
    smtp.host = "127.0.0.1";
    smtp.port = s.Port();
    smtp.security = ssStartTls;
    smtp.user = s.Setup().user;
    smtp.password = s.Setup().password;
    smtp.caFile = s.CAFile();
    smtp.stepSeconds = 5;
    // MakeCore runs only for its effects on env, the config file and the data folder, and its core
    // is dropped at once. The reset before it ends any earlier core first, which the restart test
    // needs.
    core.reset();
    MakeCore();
    core.reset();
    env.mailFolder = dir.path() + "/mail";
    // The lambda reads smtp at each call, so a later change such as the wrong password reaches the
    // running core.
    env.smtp = [this] { return smtp; };
    env.alarmContacts = [](quint32) { return QString("ops@plant.example"); };
    env.senderAddress = "sondel@plant.example";
    core = std::make_unique<TEngineCore>(env, config);
  }
  QString Log() const {
    QFile f(EngineLogPath(env.logsFolder));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QStringList Spooled() const { return QDir(env.mailFolder).entryList({"*.mail"}); }

  TSmtpSettings smtp;
};

TEST_F(EngineMailTest, TestMailAnswersAtOnceAndIsNeverKept) {
  TSmtpTestServer server;
  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  MakeMailCore(server);
  QStringList reply = Ask("ALARM_TEST ops@plant.example");
  ASSERT_EQ(reply.size(), 3);
  EXPECT_EQ(
      reply[1],
      QString("OK    mail to ops@plant.example accepted by 127.0.0.1:%1: 250 2.0.0 OK queued as 1").arg(server.Port()));
  EXPECT_EQ(reply[2], "294 Ok");
  ASSERT_TRUE(server.WaitForMails(1));
  EXPECT_EQ(server.Mails()[0]["subject"].toString(), "Sondel test alarm");

  // A refused sign-in is answered and logged as a failure, but as a test mail it never goes to the
  // spool.
  smtp.password = "not-it";
  reply = Ask("ALARM_TEST ops@plant.example");
  ASSERT_EQ(reply.size(), 3);
  EXPECT_TRUE(reply[1].startsWith("FAIL  mail to ops@plant.example not sent: 127.0.0.1:")) << reply[1].toStdString();
  EXPECT_TRUE(reply[1].contains("535 5.7.8")) << reply[1].toStdString();
  QFile tests(env.logsFolder + "/alarmtests.log");
  ASSERT_TRUE(tests.open(QIODevice::ReadOnly));
  EXPECT_TRUE(tests.readAll().contains("  mail to ops@plant.example failed: "));
  EXPECT_TRUE(Spooled().isEmpty());
  EXPECT_TRUE(Ask("STATUS ").contains("Alarm mails: none waiting"));
}

TEST_F(EngineMailTest, AlarmRaisedWhileTheServerIsDownGoesOutWhenItIsBack) {
  // The server is set up on ClosedPort() and not started, so the first delivery attempts fail and
  // the alarm mail is spooled.
  TSmtpTestServer server({TSmtpTestServerSetup::kStartTls, ClosedPort()});
  const quint16 port = server.Port();
  MakeMailCore(server);
  // With every reading too warm, the first scan raises the alarm. Waiting for the second failed
  // try shows that retries go on.
  core->ScanAll(clock);
  ASSERT_TRUE(WaitUntil([&] { return Log().contains("waits for the mail server (try 2 failed"); }))
      << Log().toStdString();
  const QStringList status = Ask("STATUS ");
  EXPECT_TRUE(status.contains(QString("Alarm mails: 1 waiting in %1").arg(env.mailFolder)))
      << status.join('\n').toStdString();
  EXPECT_TRUE(status.filter(QString("cannot reach 127.0.0.1:%1").arg(port)).size() == 1);
  EXPECT_EQ(Spooled().size(), 1);

  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  // The alarm is still on at this scan, and the count of one mail at the end shows it was not
  // mailed again.
  core->ScanAll(clock + 1.0 / 1440);  // the same alarm goes on: no second mail
  ASSERT_TRUE(server.WaitForMails(1)) << Log().toStdString();
  const QJsonObject got = server.Mails()[0];
  EXPECT_TRUE(got["subject"].toString().startsWith("Sondel alarm: Kühlraum Süd: temperature "))
      << got["subject"].toString().toStdString();
  EXPECT_TRUE(got["body"].toString().contains("Kühlraum Süd (serial 4711) on receiver Lager, channel 1"));
  ASSERT_TRUE(WaitUntil([&] { return Ask("STATUS ").contains("Alarm mails: none waiting"); }));
  EXPECT_TRUE(Ask("STATUS ").contains("Mail server's last answer: 250 2.0.0 OK queued as 1"));
  EXPECT_TRUE(Log().contains("delivered (try ")) << Log().toStdString();
  EXPECT_TRUE(Spooled().isEmpty());
  EXPECT_EQ(server.Mails().size(), 1);
}

TEST_F(EngineMailTest, WaitingMailsSurviveARestart) {
  TSmtpTestServer server({TSmtpTestServerSetup::kStartTls, ClosedPort()});
  MakeMailCore(server);
  core->ScanAll(clock);
  ASSERT_TRUE(WaitUntil([&] { return Log().contains("waits for the mail server (try 1 failed"); }));
  // Destroying the core leaves the spooled file on disk for the next core.
  core.reset();  // the service stops with the mail still waiting
  ASSERT_EQ(Spooled().size(), 1);

  QString error;
  ASSERT_TRUE(server.Start(&error)) << error.toStdString();
  // No scan follows, so the new core sends the mail it finds in the spool at start.
  MakeMailCore(server);
  ASSERT_TRUE(server.WaitForMails(1)) << Log().toStdString();
  EXPECT_TRUE(Log().contains("1 alarm mail(s) waiting in " + env.mailFolder + " from before the start"));
  ASSERT_TRUE(WaitUntil([&] { return Spooled().isEmpty(); }));
}
}  // namespace

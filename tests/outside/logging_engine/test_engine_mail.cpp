// Test alarm mails: the SMTP dialogue against a scripted mail server.
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <future>
#include <thread>

#include "enginefixture.h"
#include "outside/logging_engine/enginemail.h"

namespace {
// Plays a mail server for one connection; answers `rcptReply` to RCPT.
class TFakeSmtp {
 public:
  explicit TFakeSmtp(QByteArray rcptReply = "250 ok") : fRcpt(std::move(rcptReply)) {
    std::promise<quint16> ready;
    auto port = ready.get_future();
    fThread = std::thread([this, r = std::move(ready)]() mutable { Run(std::move(r)); });
    fPort = port.get();
  }
  ~TFakeSmtp() {
    if (fThread.joinable()) fThread.join();
  }
  QString Server() const { return QString("127.0.0.1:%1").arg(fPort); }
  QByteArray Received() {
    if (fThread.joinable()) fThread.join();
    return fReceived;
  }

 private:
  void Run(std::promise<quint16> ready) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    ready.set_value(server.serverPort());
    if (!server.waitForNewConnection(20000)) return;
    QTcpSocket* s = server.nextPendingConnection();
    auto say = [&](const QByteArray& b) {
      s->write(b + "\r\n");
      s->waitForBytesWritten(10000);
    };
    say("220-mail.example ESMTP\r\n220 ready");
    bool inData = false;
    for (;;) {
      while (!s->canReadLine())
        if (!s->waitForReadyRead(20000)) return;
      const QByteArray line = s->readLine();
      fReceived += line;
      const QByteArray cmd = line.trimmed();
      if (inData) {
        if (cmd == ".") {
          inData = false;
          say("250 queued");
        }
      } else if (cmd.startsWith("EHLO")) {
        say("250-mail.example\r\n250 8BITMIME");
      } else if (cmd.startsWith("RCPT")) {
        say(fRcpt);
      } else if (cmd == "DATA") {
        inData = true;
        say("354 go ahead");
      } else if (cmd == "QUIT") {
        say("221 bye");
        return;
      } else {
        say("250 ok");
      }
    }
  }
  QByteArray fRcpt;
  QByteArray fReceived;
  std::thread fThread;
  quint16 fPort = 0;
};
}  // namespace

TEST(EngineMail, AddressesThatCouldInjectAreLeftOut) {
  EXPECT_EQ(MailAddresses("a@b.example; c@d.example,e@f.example"),
            QStringList({"a@b.example", "c@d.example", "e@f.example"}));
  EXPECT_EQ(MailAddresses("x@y.example\r\nRCPT TO:<evil@z.example>"), QStringList({"x@y.example"}));
  EXPECT_EQ(MailAddresses("<a@b.example> nobody"), QStringList());
}

TEST(EngineMail, DialogueAndDotStuffing) {
  TFakeSmtp smtp;
  TMailMessage m{"sondel@site.example", {"a@b.example", "c@d.example"}, "Test\r\nBcc: x@y", ".hidden\nline"};
  QString error;
  ASSERT_TRUE(SendMail(smtp.Server(), m, error)) << error.toStdString();
  const QByteArray got = smtp.Received();
  EXPECT_TRUE(
      got.startsWith("EHLO sondel\r\nMAIL FROM:<sondel@site.example>\r\nRCPT TO:<a@b.example>\r\n"
                     "RCPT TO:<c@d.example>\r\nDATA\r\n"));
  EXPECT_TRUE(got.contains("Subject: Test Bcc: x@y\r\n")) << "the subject stays one header";
  EXPECT_TRUE(got.contains("\r\n\r\n..hidden\r\nline\r\n.\r\nQUIT\r\n"));
}

TEST(EngineMail, RefusedRecipientFailsWithTheServersAnswer) {
  TFakeSmtp smtp("550 no such user");
  QString error;
  EXPECT_FALSE(SendMail(smtp.Server(), {"s@x.example", {"a@b.example"}, "s", "b"}, error));
  EXPECT_EQ(error, "RCPT answered \"550 no such user\"");
}

TEST_F(EngineTest, AlarmTestSendsMailWhenAHostIsConfigured) {
  TFakeSmtp smtp;
  env.smtpHost = smtp.Server();
  core = std::make_unique<TEngineCore>(env, config);
  EXPECT_EQ(Ask("ALARM_TEST ops@example.com"), QStringList({"Test alarm 1 recorded for ops@example.com",
                                                            "Sending the test mail to ops@example.com via " +
                                                                smtp.Server() + "; the outcome goes to alarmtests.log",
                                                            "294 Ok"}));
  core->WaitForMail();
  EXPECT_TRUE(smtp.Received().contains("RCPT TO:<ops@example.com>"));
  QFile log(dir.path() + "/logs/alarmtests.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("  mail to ops@example.com accepted by " + smtp.Server().toUtf8()));
}

// sondel-web's slow answers: a report still being made holds up neither the
// pages' other requests nor itself beyond its program; slow work beyond the
// limit is refused at once.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>

#include "common/sondelsettings.h"
#include "tests/support/toolrunner.h"
#include "tests/tools/web/webfixture.h"

namespace {

bool WaitForFile(const QString& path, int timeoutMs = 30000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!QFile::exists(path) && !deadline.hasExpired()) QThread::msleep(20);
  return QFile::exists(path);
}

// sondel-web runs the report program found beside it: a copy of sondel-web
// beside a report program that says it started and then waits, on a FIFO,
// until the test lets it finish.
class HeldReport : public WebFixture {
 protected:
  void SetUp() override {
    WebFixture::SetUp();
    if (HasFatalFailure()) return;
    bin = env.Root() + QStringLiteral("/held-bin");
    started = env.Root() + QStringLiteral("/report-started");
    release = env.Root() + QStringLiteral("/report-release");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(BinDir() + QStringLiteral("/sondel-web"), bin + QStringLiteral("/sondel-web")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(release).constData(), 0600), 0);
    QFile script(bin + QStringLiteral("/sondel-report"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/sh\n"
        ": > '" +
        QFile::encodeName(started) +
        "'\n"
        "read line < '" +
        QFile::encodeName(release) +
        "'\n"
        "for a; do pdf=$a; done\n"  // the last argument names the PDF
        "printf '%%PDF-1.4 held\\n' > \"$pdf\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  // sondel-web started beside the held program and signed in, and a report
  // asked for on a connection of its own, whose program has started.
  void AskForHeldReport(QTcpSocket& report) {
    StartWeb({}, bin + QStringLiteral("/sondel-web"));
    session = Login();
    ASSERT_TRUE(WaitConnected(session));
    report.connectToHost(QStringLiteral("127.0.0.1"), fPort);
    ASSERT_TRUE(report.waitForConnected(10000));
    SendHttpRequest(report, "GET", "/api/transmitters/2203/report?year=2026&month=12", session);
    ASSERT_TRUE(WaitForFile(started)) << "the report program was not started";
  }
  void Release() {
    QFile fifo(release);
    ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));  // the program reads it
    fifo.write("go\n");
  }
  QString bin, started, release;
  QByteArray session;
};

TEST_F(HeldReport, OtherRequestsAreAnsweredWhileAReportIsMade) {
  env.OpenSettings().SetIntegerValue(QStringLiteral("WebMaxWorkRequests"), 1);
  QTcpSocket report;
  ASSERT_NO_FATAL_FAILURE(AskForHeldReport(report));

  // The report's program runs and waits: the server answers the rest.
  const THttpReply receivers = Get("/api/receivers", session);
  ASSERT_EQ(receivers.status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(receivers.body).object().value("receivers").toArray().size(), 2);
  const THttpReply busy = Get("/api/transmitters/2203/chart", session);  // the one place for slow work is taken
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.Header("Retry-After"), "5");
  EXPECT_FALSE(report.waitForReadyRead(0)) << "the report was answered before its program ended";

  Release();
  const THttpReply pdf = ReadHttpReply(report);
  ASSERT_EQ(pdf.status, 200) << pdf.body.left(300).data();
  EXPECT_EQ(pdf.Header("Content-Type"), "application/pdf");
  EXPECT_TRUE(pdf.body.startsWith("%PDF-1.4 held"));
  EXPECT_EQ(Get("/api/transmitters/2203/chart", session).status, 200);  // the place is free again
}

TEST_F(HeldReport, APeerThatLeavesBeforeItsReportLeavesTheServerWell) {
  {
    QTcpSocket report;
    ASSERT_NO_FATAL_FAILURE(AskForHeldReport(report));
    report.abort();
  }
  // The answer made for nobody is dropped; the next requests are answered.
  Release();
  EXPECT_EQ(Get("/api/transmitters/2203/chart", session).status, 200);
  EXPECT_EQ(Get("/api/receivers", session).status, 200);
  EXPECT_EQ(web->state(), QProcess::Running);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's thread runs an event loop
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The service program over HTTP: status page, method and size limits, exit.
#include "nvlib/xmlrpc/nvhttppost.h"

#include "tests/support/toolrunner.h"
#include "tests/support/webalarmserviceprocess.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Connects to the service on the local host, sends one GET request and gathers everything that
// comes back, status line and headers included. Callers therefore check the status line
// themselves. An empty result means the connection did not open within 10 s.
QByteArray HttpGet(quint16 aPort, const QByteArray& aPath) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, aPort);
  if (!socket.waitForConnected(10000)) return {};
  socket.write("GET " + aPath + " HTTP/1.0\r\nHost: x\r\n\r\n");
  QByteArray answer;
  while (socket.waitForReadyRead(10000)) answer += socket.readAll();
  // Bytes that were buffered when the last wait returned false would otherwise be lost.
  return answer + socket.readAll();
}

// The store file is written before the service starts, so the page shows that loaded state. A
// system name with angle brackets must reach the HTML escaped.
TEST(ServiceHttp, StatusPageListsSystemsWithEscapedNames) {
  QTemporaryDir dir;
  TWebAlarmServiceProcess service(dir.filePath(QStringLiteral("svc")), "S1 pw *\n");
  // QFile does not create folders, so the store folder has to exist before the file is opened.
  QDir().mkpath(service.StoreFolder());
  {
    QFile f(service.StoreFolder() + QStringLiteral("/webalarm-store.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One system S1, with a last beacon and one receiver, and one alarm for serial 1234.
    f.write(R"({"next_id":2,"systems":[{"sid":"S1","bn":"<Plant>","last_beacon":"2024-01-01T10:00:00Z",)"
            R"("receivers":["R1"],"transmitters":[]}],"alarms":[{"id":"1","sid":"S1","sn":"1234","alert_type":2}]})");
  }
  ASSERT_TRUE(service.Start());
  const QByteArray page = HttpGet(service.Port(), "/");
  EXPECT_TRUE(page.startsWith("HTTP/1.")) << page.constData();
  EXPECT_TRUE(page.contains("&lt;Plant&gt;")) << page.constData();
  // Checking that the raw name is absent proves it was escaped, and not merely that an escaped
  // copy appears as well.
  EXPECT_FALSE(page.contains("<Plant>"));
  EXPECT_TRUE(page.contains("2024-01-01T10:00:00Z"));
  EXPECT_TRUE(page.contains("<td>1234</td>"));
}

// A malformed body on the API path must come back as an XML-RPC fault inside a normal HTTP answer.
// An unknown path gets an HTTP error, which PostFormLines raises as ENvHttpError.
TEST(ServiceHttp, PostOfGarbageIsAFaultNotAnHttpError) {
  QTemporaryDir dir;
  TWebAlarmServiceProcess service(dir.filePath(QStringLiteral("svc")), "S1 pw *\n");
  ASSERT_TRUE(service.Start());
  const QByteArray answer = PostFormLines(service.Url() + QStringLiteral("/system_sondel/api"),
                                          {QStringLiteral("garbage"), QStringLiteral("\x01\x02")}, {});
  EXPECT_TRUE(answer.contains("<fault>")) << answer.constData();
  EXPECT_THROW(PostFormLines(service.Url() + QStringLiteral("/nowhere"), {QStringLiteral("x")}, {}), ENvHttpError);
}

TEST(ServiceHttp, EndsOnSigtermAndRefusesBadArguments) {
  QTemporaryDir dir;
  TWebAlarmServiceProcess service(dir.filePath(QStringLiteral("svc")), "S1 pw *\n");
  ASSERT_TRUE(service.Start());
  service.Stop();
  EXPECT_EQ(service.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.Process().exitCode(), 0);

  const QString program = BinDir() + QStringLiteral("/sondel-webalarm-service");
  // Neither list gives --subscribers or --store, and the first has no port after a colon. Both
  // must end with exit code 2.
  const QStringList badArgs[] = {
      {QStringLiteral("--listen"), QStringLiteral("nohostport")},
      {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")},
  };
  for (const QStringList& args : badArgs) {
    QProcess p;
    p.start(program, args);
    // The 20 s bound makes a program that waits instead of exiting fail the test.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(u' ').toStdString();
  }
  // All options are given, but the subscriber file does not exist. The expected exit code 1 tells
  // this apart from the code 2 of the argument cases.
  QProcess missing;
  missing.start(program, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--subscribers"),
                          dir.filePath(QStringLiteral("none.txt")), QStringLiteral("--store"), dir.path()});
  ASSERT_TRUE(missing.waitForFinished(20000));
  EXPECT_EQ(missing.exitCode(), 1);
  EXPECT_TRUE(missing.readAllStandardError().contains("does not exist"));
}

}  // namespace

// What goes on the wire: the form post of a call, and transport failures.
#include "nvlib/xmlrpc/nvhttppost.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/scriptedserver.h"

#include <gtest/gtest.h>

namespace {

// A minimal XML-RPC answer whose first array item is AG_RPC_OK. Delivery counts it as a success.
const QByteArray kOkAnswer =
    "<methodResponse><params><param><value><array><data><value><string>AG_RPC_OK</string></value>"
    "<value><string>x</string></value></data></array></value></param></params></methodResponse>";

QByteArray HttpAnswer(const QByteArray& aStatus, const QByteArray& aBody) {
  return "HTTP/1.0 " + aStatus + "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(aBody.size()) +
         "\r\n\r\n" + aBody;
}

class XmlRpcHttp : public ::testing::Test {
 protected:
  TIsolatedEnvironment fSettings;
};

TEST_F(XmlRpcHttp, DeliverPostsTheLinesAsAnHttp10FormToTheFirstServer) {
  QByteArray head, body;
  // The handler captures the request head and body by reference, so the test can check them after
  // the call returns.
  TScriptedServer server([&](QTcpSocket& s) {
    head = TScriptedServer::ReadHttpRequest(s, &body);
    TScriptedServer::Send(s, HttpAnswer("200 OK", kOkAnswer));
  });
  const QString host = QStringLiteral("http://127.0.0.1:%1").arg(server.Port());
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("pass"));
  TXMLRPCSecure call;
  // The quoted first entry is the live server, and the second is a port with nothing listening.
  // Exactly one connection is expected, so delivery stops at the first server that answers.
  call.SetServers(QStringLiteral("\"%1\", http://127.0.0.1:%2").arg(host).arg(ClosedPort()));
  call.SetRPC(QStringLiteral("---\r\n:method: verify\r\n"));
  call.SetSID(QStringLiteral("SID-7"));
  EXPECT_TRUE(call.Deliver(QString()));

  EXPECT_TRUE(head.startsWith("POST /system_sondel/api HTTP/1.0\r\n")) << head.constData();
  EXPECT_TRUE(head.toLower().contains("\r\ncontent-type: application/x-www-form-urlencoded\r\n")) << head.constData();
  // The expected body is the header lines followed by the document lines, joined with '&' and sent
  // as Latin-1. The second header line holds the server exactly as written, scheme and all.
  QStringList expected = call.HeaderLines();
  expected << call.RequestLines();
  EXPECT_EQ(expected.at(1), QStringLiteral("Host: ") + host);
  EXPECT_EQ(body, expected.join(u'&').toLatin1());
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(XmlRpcHttp, HttpErrorStatusIsThrown) {
  TScriptedServer server([](QTcpSocket& s) {
    TScriptedServer::ReadHttpRequest(s);
    TScriptedServer::Send(s, HttpAnswer("500 Internal Server Error", "boom"));
  });
  try {
    // An answer with status 500 must raise ENvHttpError carrying that status. The default options
    // are used here.
    PostFormLines(QStringLiteral("http://127.0.0.1:%1/x").arg(server.Port()), {QStringLiteral("a")}, {});
    FAIL() << "no exception";
  } catch (const ENvHttpError& e) {
    EXPECT_EQ(e.Status(), 500);
  }
}

TEST_F(XmlRpcHttp, RefusedConnectionIsThrown) {
  const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort());
  EXPECT_THROW(PostFormLines(url, {QStringLiteral("a")}, {}), ENvHttpError);
}

TEST_F(XmlRpcHttp, StalledServerHitsTheCallTimeOut) {
  TScriptedServer server([](QTcpSocket& s) {
    TScriptedServer::ReadHttpRequest(s);
    // The server reads the request, then waits up to 3 seconds without replying. The 300 ms call
    // timeout must end the call first.
    s.waitForReadyRead(3000);  // answers nothing
  });
  TNvHttpOptions options;
  options.CallTimeoutMs = 300;
  EXPECT_THROW(
      PostFormLines(QStringLiteral("http://127.0.0.1:%1/x").arg(server.Port()), {QStringLiteral("a")}, options),
      ENvHttpError);
}

// With no server list set, Deliver returns false whether or not a URL is passed. No connection is
// made and Response stays empty.
TEST_F(XmlRpcHttp, EmptyServerListSendsNothing) {
  TScriptedServer server([](QTcpSocket&) {});
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("pass"));
  TXMLRPCSecure call;
  call.SetRPC(QStringLiteral("x"));
  call.SetSID(QStringLiteral("S"));
  EXPECT_FALSE(call.Deliver(QString()));
  EXPECT_FALSE(call.Deliver(QStringLiteral("http://127.0.0.1:%1").arg(server.Port())));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_TRUE(call.Response().isEmpty());
}

}  // namespace

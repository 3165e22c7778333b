#include "clientfixture.h"

#include <QTcpServer>

void ClientTest::SetUp() {
  ASSERT_TRUE(fTemp.isValid());
  fOldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", fTemp.path().toLocal8Bit());  // spool files land here
  SetNotifier(&notifier);
}

void ClientTest::TearDown() {
  client.reset();
  server.reset();
  SetNotifier(nullptr);
  qputenv("TMPDIR", fOldTmp);
}

TRfTCPClientConnection& ClientTest::Serve(std::vector<TScriptedExchange> script) {
  server = std::make_unique<TScriptedServer>(std::move(script));
  client = std::make_unique<TRfTCPClientConnection>();
  client->SetServer(QStringLiteral("127.0.0.1"), server->Port());
  client->SetTimeouts(5000, 5000);
  client->SetDownloadFolder(fTemp.path() + QStringLiteral("/dl"));
  return *client;
}

TRfTCPClientConnection& ClientTest::Serve(const QByteArray& reply, TScriptedExchange::TEnd end) {
  TScriptedExchange e;
  e.reply = reply;
  e.end = end;
  return Serve(std::vector<TScriptedExchange>{e});
}

TRfTCPClientConnection& ClientTest::Unreachable() {
  quint16 port = 0;
  {
    QTcpServer probe;  // a port that was free a moment ago and now refuses
    probe.listen(QHostAddress::LocalHost, 0);
    port = probe.serverPort();
  }
  client = std::make_unique<TRfTCPClientConnection>();
  client->SetServer(QStringLiteral("127.0.0.1"), port);
  client->SetTimeouts(2000, 2000);
  client->SetDownloadFolder(fTemp.path() + QStringLiteral("/dl"));
  return *client;
}

/*
 * Gives each client test an isolated environment, a recording notifier, and a client pointed
 * either at a scripted loopback peer or at a closed port. SetUp installs the notifier and TearDown
 * removes it.
 */
#include "tests/desktop/service_link/clientfixture.h"

void ClientTest::SetUp() {
  ASSERT_TRUE(fEnv.IsValid());
  fEnv.Set("TMPDIR", fEnv.Root().toLocal8Bit());  // spool files land here
  SetNotifier(&notifier);
}

void ClientTest::TearDown() {
  // The client is destroyed before the peer it is connected to.
  client.reset();
  server.reset();
  SetNotifier(nullptr);
}

TRfTCPClientConnection& ClientTest::Serve(std::vector<TScriptedExchange> script) {
  // Calling Serve again replaces both the previous peer and the previous client.
  server = std::make_unique<TLoggingServicePeer>(std::move(script));
  client = std::make_unique<TRfTCPClientConnection>();
  client->SetServer(QStringLiteral("127.0.0.1"), server->Port());
  client->SetTimeouts(5000, 5000);
  client->SetDownloadFolder(fEnv.Root() + QStringLiteral("/dl"));
  return *client;
}

TRfTCPClientConnection& ClientTest::Serve(const QByteArray& reply, TScriptedExchange::TEnd end) {
  TScriptedExchange e;
  e.reply = reply;
  e.end = end;
  return Serve(std::vector<TScriptedExchange>{e});
}

TRfTCPClientConnection& ClientTest::Unreachable() {
  client = std::make_unique<TRfTCPClientConnection>();
  client->SetServer(QStringLiteral("127.0.0.1"), ClosedPort());
  client->SetTimeouts(2000, 2000);
  client->SetDownloadFolder(fEnv.Root() + QStringLiteral("/dl"));
  return *client;
}

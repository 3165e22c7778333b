// The engine's server survives its clients: many at once, silent ones,
// over-long lines, clients that stop reading.
#include <gtest/gtest.h>

#include <QDir>
#include <QTcpSocket>
#include <atomic>
#include <thread>
#include <vector>

#include "desktop/service_link/rftcpclient.h"
#include "outside/logging_engine/engineserver.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/simulatedengine.h"

namespace {
class EngineServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.IsValid());
    QString error;
    ASSERT_TRUE(StartSimulatedEngine(engine, {env.Root(), 46369.5, 1, idleMs}, &error)) << error.toStdString();
  }
  void TearDown() override { engine.Stop(); }
  std::unique_ptr<TRfTCPClientConnection> Client() {
    auto c = std::make_unique<TRfTCPClientConnection>();
    c->SetServer("127.0.0.1", engine.Port());
    return c;
  }
  // A raw connection that has read its greeting.
  std::unique_ptr<QTcpSocket> Raw() {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost("127.0.0.1", engine.Port());
    EXPECT_TRUE(s->waitForConnected(10000));
    while (!s->canReadLine() && s->waitForReadyRead(10000)) {
    }
    EXPECT_TRUE(s->readLine().startsWith("Sondel logging engine"));
    return s;
  }

  TIsolatedEnvironment env;
  TSondelLoggerEngine engine;
  int idleMs = 120000;  // longer than any test: only the idle test sees it
};

class EngineIdleTest : public EngineServerTest {
 protected:
  EngineIdleTest() { idleMs = 1000; }
};
}  // namespace

TEST_F(EngineServerTest, ManyClientsAtOnceGetWholeAnswers) {
  std::atomic<int> good{0};
  std::vector<std::thread> clients;
  // As many as one address may hold at once.
  for (int i = 0; i < TEngineServer::kMaxPerPeer; ++i)
    clients.emplace_back([&] {
      auto c = Client();
      QStringList rx, files;
      c->GetReceiverList(rx);
      if (rx == QStringList({"USB8-0417= 1", "USB32-2290= 2"}) && c->GetFileList(files) && files.size() == 4) ++good;
    });
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(good, TEngineServer::kMaxPerPeer);
}

TEST_F(EngineIdleTest, SilentAndNonReadingClientsBlockNobody) {
  auto silent = Raw();
  auto greedy = Raw();  // asks for a whole data file and never reads it
  greedy->write("DATA 2026-12\\2026-Dec-12_USB32-2290.drc\r\n");
  greedy->waitForBytesWritten(10000);

  QStringList version;
  EXPECT_TRUE(Client()->GetVersion(version, ""));
  QString local;
  Client()->FetchDataFile("2026-12\\2026-Dec-12_USB8-0417.drc", local);
  EXPECT_TRUE(QFileInfo(local).size() > 0);
  QFile::remove(local);

  // The silent one is dropped after the idle time.
  EXPECT_TRUE(silent->state() == QAbstractSocket::UnconnectedState || silent->waitForDisconnected(20000));
}

TEST_F(EngineServerTest, OverLongCommandLineIsRefusedAndClosed) {
  auto s = Raw();
  s->write(QByteArray(8000, 'A'));
  s->waitForBytesWritten(10000);
  QByteArray got;
  while (s->waitForReadyRead(10000)) got += s->readAll();
  got += s->readAll();
  EXPECT_EQ(got, QByteArray("500 Line too long\r\n"));
  EXPECT_EQ(s->state(), QAbstractSocket::UnconnectedState);
  QStringList version;
  EXPECT_TRUE(Client()->GetVersion(version, "")) << "the server goes on";
}

TEST_F(EngineServerTest, OneCommandPerConnectionThenQuit) {
  auto s = Raw();
  s->write("STATE\r\nSTATUS \r\n");
  QByteArray got;
  while (s->waitForReadyRead(10000)) got += s->readAll();
  EXPECT_EQ(got, QByteArray("OK\r\nLogging running\r\n"));
  EXPECT_EQ(s->state(), QAbstractSocket::UnconnectedState);
  // (closed at the second line: the idle time-out is far longer than the wait above)
}

TEST_F(EngineServerTest, StopEndsOpenConnections) {
  auto s = Raw();
  engine.Stop();
  EXPECT_TRUE(s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(10000));
}

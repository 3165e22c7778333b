// The logging service against hostile clients: slow and crowding peers,
// over-long lines, names of files it must not serve, forged log lines, and
// where it listens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "common/sondelsettings.h"
#include "tests/outside/logging_engine/enginefixture.h"
#include "outside/logging_engine/engineconfig.h"
#include "outside/logging_engine/engineserver.h"
#include "outside/logging_engine/loggingengine.h"
#include "platform/ansi.h"

namespace {
class EngineHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qputenv("SONDEL_REGISTRY_DIR", dir.path().toLocal8Bit());
    settings = std::make_unique<TSondelSettingsScope>();
    TEngineConfig cfg = TEngineConfig::Default();
    cfg.historyDays = 1;
    cfg.Save(dir.path() + "/engine.conf");
    options.port = 0;
    options.dataFolder = dir.path() + "/data";
    options.logsFolder = dir.path() + "/logs";
    options.configPath = dir.path() + "/engine.conf";
    options.commandTimeoutMs = 1500;
    options.now = [] { return 46369.5; };
  }
  void Start() {
    engine.SetOptions(options);
    QString error;
    ASSERT_TRUE(engine.Start(error)) << error.toStdString();
  }
  void TearDown() override {
    engine.Stop();
    settings.reset();
    qunsetenv("SONDEL_REGISTRY_DIR");
  }
  // A connection from the given local address that has read its greeting.
  std::unique_ptr<QTcpSocket> Connect(const QString& from = "127.0.0.1") {
    auto s = std::make_unique<QTcpSocket>();
    s->bind(QHostAddress(from));
    s->connectToHost("127.0.0.1", engine.Port());
    EXPECT_TRUE(s->waitForConnected(10000));
    while (!s->canReadLine() && s->waitForReadyRead(10000)) {
    }
    return s;
  }
  // The whole reply to one line, read until the server closes or goes quiet.
  QByteArray Ask(const QByteArray& line) {
    auto s = Connect();
    const QByteArray greeting = s->readLine();
    EXPECT_TRUE(greeting.startsWith("Sondel logging engine")) << greeting.toStdString();
    s->write(line);
    QByteArray got;
    while (s->waitForReadyRead(3000)) got += s->readAll();
    return got + s->readAll();
  }

  QTemporaryDir dir;
  std::unique_ptr<TSondelSettingsScope> settings;
  TEngineOptions options;
  TSondelLoggerEngine engine;
};
}  // namespace

TEST_F(EngineHostileTest, ClientTricklingItsLineIsDroppedAtTheDeadline) {
  Start();
  auto slow = Connect();
  // One byte at a time, never a line end: the connection must end while the
  // client still sends (an idle timer restarted by every byte never fires).
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    slow->write("V");
    slow->waitForBytesWritten(1000);
    closed = slow->state() == QAbstractSocket::UnconnectedState || slow->waitForDisconnected(200);
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Ask("VERSION\r\n").contains("200 Ok"));
}

TEST_F(EngineHostileTest, OnePeerAddressCannotTakeAllSlots) {
  options.commandTimeoutMs = 60000;  // the held connections stay until the test lets them go
  Start();
  std::vector<std::unique_ptr<QTcpSocket>> held, waiting;
  for (int i = 0; i < TEngineServer::kMaxPerPeer; ++i) held.push_back(Connect());
  for (auto& s : held) EXPECT_TRUE(s->readLine().startsWith("Sondel logging engine"));
  // Eight more wait for a slot of their address; the next one is turned away.
  for (int i = 0; i < TEngineServer::kMaxPerPeer; ++i) {
    waiting.push_back(std::make_unique<QTcpSocket>());
    waiting.back()->connectToHost("127.0.0.1", engine.Port());
    EXPECT_TRUE(waiting.back()->waitForConnected(10000));
  }
  auto extra = Connect();
  QByteArray refused = extra->readAll();
  while (extra->waitForReadyRead(3000)) refused += extra->readAll();
  EXPECT_EQ(refused, QByteArray("500 Too many connections from this address\r\n"));

  // Another address is still served while the first one holds its slots.
  auto other = Connect("127.0.0.2");
  EXPECT_TRUE(other->readLine().startsWith("Sondel logging engine"));
  other->write("VERSION\r\n");
  QByteArray reply;
  while (!reply.contains("200 Ok") && other->waitForReadyRead(5000)) reply += other->readAll();
  EXPECT_TRUE(reply.contains("200 Ok"));

  // A waiting connection is greeted and served once a held one ends.
  held.front()->abort();
  QTcpSocket& next = *waiting.front();
  while (!next.canReadLine() && next.waitForReadyRead(10000)) {
  }
  EXPECT_TRUE(next.readLine().startsWith("Sondel logging engine"));
  next.write("VERSION\r\n");
  QByteArray served;
  while (!served.contains("200 Ok") && next.waitForReadyRead(5000)) served += next.readAll();
  EXPECT_TRUE(served.contains("200 Ok"));
}

TEST_F(EngineHostileTest, CommandLineLimitIsExactlyFourKiB) {
  Start();
  const struct {
    int bytes;
    bool executed;
  } cases[] = {{4095, true}, {4096, true}, {4097, false}, {8000, false}};
  for (const auto& c : cases) {
    const QByteArray line = "VERSION " + QByteArray(c.bytes - 8, 'x');
    const QByteArray got = Ask(line + "\r\n");
    EXPECT_EQ(got.contains("200 Ok"), c.executed) << c.bytes << ": " << got.left(40).toStdString();
    if (!c.executed) {
      EXPECT_EQ(got, QByteArray("500 Line too long\r\n")) << c.bytes;
    }
  }
}

TEST_F(EngineHostileTest, DataServesDataFilesOnlyAndFilesHidesOutsideLinks) {
  QDir().mkpath(options.dataFolder);
  QFile notes(options.dataFolder + "/notes.txt");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("not for the wire\n");
  notes.close();
  QFile outside(dir.path() + "/secret.drc");
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("outside the data folder\n");
  outside.close();
  ASSERT_TRUE(QFile::link(dir.path() + "/secret.drc", options.dataFolder + "/2026-Jan-01_Out.drc"));
  ASSERT_TRUE(QFile::link(options.dataFolder + "/notes.txt", options.dataFolder + "/2026-Jan-02_In.drc"));
  Start();

  EXPECT_EQ(Ask("DATA notes.txt\r\n"), QByteArray("DATA notes.txt\r\n211 Ok\r\n"));
  EXPECT_EQ(Ask("DATA 2026-Jan-01_Out.drc\r\n"), QByteArray("DATA 2026-Jan-01_Out.drc\r\n211 Ok\r\n"));
  const QByteArray files = Ask("FILES\r\n");
  EXPECT_FALSE(files.contains("2026-Jan-01_Out.drc")) << files.toStdString();
  EXPECT_TRUE(files.contains("2026-Jan-02_In.drc")) << "a link inside the folder stays listed";
  EXPECT_TRUE(files.contains("_USB8-0417.drc"));
}

TEST_F(EngineHostileTest, AlarmTestArgumentCannotForgeALogLine) {
  Start();
  const QByteArray reply = Ask("ALARM_TEST ops@example.com\n2026-Dec-01 00:00 test alarm to forged\r\n");
  EXPECT_TRUE(reply.contains("ops@example.com\\x0a2026-Dec-01")) << reply.toStdString();
  QFile log(options.logsFolder + "/alarmtests.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith("test alarm to ops@example.com\\x0a2026-Dec-01 00:00 test alarm to forged"));
}

TEST_F(EngineHostileTest, ListensOnTheAddressOfTheSettings) {
  const struct {
    QString setting;  // empty: not set
    QString address;  // empty: start fails
  } cases[] = {{"", "127.0.0.1"}, {"0.0.0.0", "0.0.0.0"}, {"localhost", "127.0.0.1"}, {"no address", ""}};
  for (const auto& c : cases) {
    if (!c.setting.isEmpty()) gSondelSettings->SetStringValue(TSondelLoggerEngine::kListenKey, c.setting);
    engine.SetOptions(options);
    QString error;
    const bool started = engine.Start(error);
    EXPECT_EQ(started, !c.address.isEmpty()) << c.setting.toStdString();
    if (started)
      EXPECT_EQ(engine.Address(), c.address);
    else
      EXPECT_TRUE(error.contains(TSondelLoggerEngine::kListenKey)) << error.toStdString();
    engine.Stop();
  }
}

// Names travel in the data files' code page, Windows-1252.
TEST_F(EngineTest, NamesGoOutInWindows1252) {
  config.receivers[0].transmitters[0].name = QString::fromUtf8("Cold € – “q”");
  MakeCore();
  const QByteArray txs = core->Execute("TXS");
  EXPECT_TRUE(txs.contains(ToAnsi(QString::fromUtf8("Cold € – “q”")))) << txs.toStdString();
  EXPECT_TRUE(txs.contains("Cold \x80 \x96 \x93q\x94"));
}

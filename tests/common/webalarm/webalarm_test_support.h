#pragma once
// Test helpers of the web alarm path: a hermetic settings store, a scripted
// TCP peer running in its own thread, and the web alarm service program.
#include "common/sondelsettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>

namespace webalarm_test {

// Folder of the built programs: the runner's environment when set, else the
// folder this test was built for (test discovery runs without the environment).
inline QString BinDir() {
  const QString env = qEnvironmentVariable("SONDEL_BIN_DIR");
#ifdef WEBALARM_TEST_BIN_DIR
  if (env.isEmpty()) return QStringLiteral(WEBALARM_TEST_BIN_DIR);
#endif
  return env;
}

// Environment and settings of one test: own registry, program folder and home.
class THermeticSettings {
 public:
  THermeticSettings() {
    QDir(fRoot.path()).mkpath(QStringLiteral("reg"));
    QDir(fRoot.path()).mkpath(QStringLiteral("app"));
    QDir(fRoot.path()).mkpath(QStringLiteral("home/.config"));
    QDir(fRoot.path()).mkpath(QStringLiteral("logs"));
    Set("SONDEL_REGISTRY_DIR", fRoot.filePath(QStringLiteral("reg")).toUtf8());
    Set("SONDEL_APP_DIR", fRoot.filePath(QStringLiteral("app")).toUtf8());
    Set("SONDEL_STORE_KEY_FILE", QByteArray());
    Set("HOME", fRoot.filePath(QStringLiteral("home")).toUtf8());
    Set("XDG_CONFIG_HOME", fRoot.filePath(QStringLiteral("home/.config")).toUtf8());
    fScope = std::make_unique<TSondelSettingsScope>();
  }
  ~THermeticSettings() {
    fScope.reset();
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->second.isNull())
        qunsetenv(it->first.constData());
      else
        qputenv(it->first.constData(), it->second);
    }
  }
  QString Path(const QString& aName) const { return fRoot.filePath(aName); }
  // Environment for child programs that must see the same settings.
  QProcessEnvironment Environment() const { return QProcessEnvironment::systemEnvironment(); }

  void Account(const QString& aServers, const QString& aSID, const QString& aPass) {
    gSondelSettings->SetAlarmgateServers(aServers);
    gSondelSettings->SetAlarmgateSID(aSID);
    gSondelSettings->SetAlarmgatePass(aPass);
  }

 private:
  void Set(const char* aName, const QByteArray& aValue) {
    fSaved.emplace_back(aName, qgetenv(aName));
    if (aValue.isNull())
      qunsetenv(aName);
    else
      qputenv(aName, aValue);
  }

  QTemporaryDir fRoot;
  std::unique_ptr<TSondelSettingsScope> fScope;
  std::vector<std::pair<QByteArray, QByteArray>> fSaved;
};

// A TCP peer on 127.0.0.1 that runs aSession for each connection in its own
// thread, so blocking clients in the test thread can talk to it.
class TScriptedServer {
 public:
  using TSession = std::function<void(QTcpSocket&)>;

  explicit TScriptedServer(TSession aSession) : fSession(std::move(aSession)) {
    std::promise<quint16> bound;
    auto port = bound.get_future();
    fThread = std::thread([this, &bound] { Run(bound); });
    fPort = port.get();
  }
  ~TScriptedServer() {
    fStop = true;
    fThread.join();
  }
  quint16 Port() const { return fPort; }
  int Connections() const { return fConnections; }

  // Helpers for sessions.
  static QByteArray ReadLine(QTcpSocket& aSocket, int aWaitMs = 5000) {
    while (!aSocket.canReadLine() && aSocket.waitForReadyRead(aWaitMs)) {
    }
    return aSocket.readLine();
  }
  static void Send(QTcpSocket& aSocket, const QByteArray& aBytes) {
    aSocket.write(aBytes);
    aSocket.waitForBytesWritten(5000);
  }
  // Reads one HTTP request (head and Content-Length body).
  static QByteArray ReadHttpRequest(QTcpSocket& aSocket, QByteArray* aBody = nullptr) {
    QByteArray data;
    qsizetype headEnd = -1;
    while ((headEnd = data.indexOf("\r\n\r\n")) < 0 && aSocket.waitForReadyRead(5000)) data += aSocket.readAll();
    if (headEnd < 0) return data;
    qsizetype length = 0;
    for (const QByteArray& line : data.left(headEnd).split('\n')) {
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
    }
    while (data.size() < headEnd + 4 + length && aSocket.waitForReadyRead(5000)) data += aSocket.readAll();
    if (aBody) *aBody = data.mid(headEnd + 4, length);
    return data.left(headEnd + 4);
  }

 private:
  void Run(std::promise<quint16>& aBound) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    aBound.set_value(server.serverPort());
    while (!fStop) {
      if (!server.waitForNewConnection(50)) continue;
      std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
      ++fConnections;
      fSession(*socket);
      socket->disconnectFromHost();
      if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(2000);
    }
  }

  TSession fSession;
  std::thread fThread;
  std::atomic<bool> fStop{false};
  std::atomic<int> fConnections{0};
  quint16 fPort = 0;
};

// The web alarm service program on a free port of 127.0.0.1.
class TServiceProcess {
 public:
  TServiceProcess(const QString& aFolder, const QByteArray& aSubscribers) : fFolder(aFolder) {
    QDir().mkpath(aFolder);
    WriteSubscribers(aSubscribers);
  }
  ~TServiceProcess() { Stop(); }

  void WriteSubscribers(const QByteArray& aText) {
    QFile f(SubscriberFile());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(aText);
  }
  QString SubscriberFile() const { return fFolder + QStringLiteral("/subscribers.txt"); }
  QString StoreFolder() const { return fFolder + QStringLiteral("/store"); }

  // Starts the program; the port 0 picks a free one.
  bool Start(quint16 aPort = 0) {
    const QString program = BinDir() + QStringLiteral("/sondel-webalarm-service");
    fProcess.setProgram(program);
    fProcess.setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(aPort),
                                      QStringLiteral("--subscribers"), SubscriberFile(), QStringLiteral("--store"),
                                      StoreFolder()} +
                          fExtraArguments);
    fProcess.start();
    if (!fProcess.waitForStarted(10000)) return false;
    while (!fProcess.canReadLine()) {
      if (!fProcess.waitForReadyRead(20000)) return false;
    }
    const QByteArray line = fProcess.readLine().trimmed();
    fUrl = QString::fromLatin1(line.mid(line.indexOf("http://")));
    fPort = quint16(fUrl.mid(fUrl.lastIndexOf(u':') + 1).toUInt());
    return fPort != 0;
  }
  void Stop() {
    if (fProcess.state() == QProcess::NotRunning) return;
    ::kill(pid_t(fProcess.processId()), SIGTERM);
    if (!fProcess.waitForFinished(10000)) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
  }
  void SetExtraArguments(const QStringList& aArguments) { fExtraArguments = aArguments; }
  QString Url() const { return fUrl; }
  quint16 Port() const { return fPort; }
  QProcess& Process() { return fProcess; }
  QByteArray Store() const {
    QFile f(StoreFolder() + QStringLiteral("/webalarm-store.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  QString fFolder;
  QStringList fExtraArguments;
  QProcess fProcess;
  QString fUrl;
  quint16 fPort = 0;
};

// A port on 127.0.0.1 with nobody listening (taken and released at once).
inline quint16 ClosedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

}  // namespace webalarm_test

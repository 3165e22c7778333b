#pragma once
// A TCP peer on 127.0.0.1 that runs a session for each connection on its own
// thread, so that blocking clients in the test's thread can talk to it.
#include <QByteArray>
#include <QTcpSocket>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

class TScriptedServer {
 public:
  using TSession = std::function<void(QTcpSocket&)>;

  // Serves until destroyed, or `connections` sessions when that is not negative.
  explicit TScriptedServer(TSession session, int connections = -1);
  ~TScriptedServer();
  TScriptedServer(const TScriptedServer&) = delete;
  TScriptedServer& operator=(const TScriptedServer&) = delete;

  quint16 Port() const { return fPort; }
  int Connections() const { return fConnections; }
  // Waits until the given number of sessions has played, or no client came for a while.
  void Finish();

  // Helpers for sessions.
  static QByteArray ReadLine(QTcpSocket& socket, int waitMs = 5000);
  // Bytes up to and with the first CR LF, or what came before the peer closed.
  static QByteArray ReadUntilLineOrClose(QTcpSocket& socket, int waitMs = kWaitMs);
  static void Send(QTcpSocket& socket, const QByteArray& bytes);
  // Reads one HTTP request (head and Content-Length body).
  static QByteArray ReadHttpRequest(QTcpSocket& socket, QByteArray* body = nullptr);

  static constexpr int kWaitMs = 20000;

 private:
  void Run(std::promise<quint16>& bound);

  TSession fSession;
  int fLimit;
  std::thread fThread;
  std::atomic<bool> fStop{false};
  std::atomic<int> fConnections{0};
  quint16 fPort = 0;
};

// A port on 127.0.0.1 with nobody listening (taken and released at once).
quint16 ClosedPort();

// Joins lines with CR LF, each line terminated.
QByteArray Lines(std::initializer_list<const char*> lines);

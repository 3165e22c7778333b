/*
 * Runs a listening QTcpServer on a thread of its own and serves one connection at a time with the
 * session callback. The constructor returns only once the port is bound, and Finish joins the
 * thread.
 */
#include "tests/support/scriptedserver.h"

#include <QDeadlineTimer>
#include <QTcpServer>

#include <memory>

TScriptedServer::TScriptedServer(TSession session, int connections)
    : fSession(std::move(session)), fLimit(connections) {
  // bound lives on this stack frame; port.get() keeps the constructor here until the thread has
  // set it.
  std::promise<quint16> bound;
  auto port = bound.get_future();
  fThread = std::thread([this, &bound] { Run(bound); });
  fPort = port.get();
}

TScriptedServer::~TScriptedServer() {
  // Set before the join so that an unlimited server leaves its loop.
  fStop = true;
  Finish();
}

void TScriptedServer::Finish() {
  if (fThread.joinable()) fThread.join();
}

void TScriptedServer::Run(std::promise<quint16>& bound) {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  bound.set_value(server.serverPort());
  QDeadlineTimer idle(kWaitMs);
  while (fLimit < 0 || fConnections < fLimit) {
    if (!server.waitForNewConnection(50)) {
      // A limited script ends when the test is done with it (stop) or no client comes.
      if (fStop && (fLimit < 0 || !server.hasPendingConnections())) break;
      // With a limit, kWaitMs without a new client ends the thread, so Finish returns even when
      // fewer clients came.
      if (fLimit >= 0 && idle.hasExpired()) break;
      continue;
    }
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    if (!socket) continue;
    ++fConnections;
    fSession(*socket);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(2000);
    idle.setRemainingTime(kWaitMs);
  }
}

QByteArray TScriptedServer::ReadLine(QTcpSocket& socket, int waitMs) {
  while (!socket.canReadLine() && socket.waitForReadyRead(waitMs)) {
  }
  return socket.readLine();
}

QByteArray TScriptedServer::ReadUntilLineOrClose(QTcpSocket& socket, int waitMs) {
  QByteArray got;
  QDeadlineTimer deadline(waitMs);
  while (!got.contains("\r\n") && !deadline.hasExpired()) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) break;
    got += socket.readAll();
  }
  return got;
}

void TScriptedServer::Send(QTcpSocket& socket, const QByteArray& bytes) {
  socket.write(bytes);
  while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWaitMs)) {
  }
}

QByteArray TScriptedServer::ReadHttpRequest(QTcpSocket& socket, QByteArray* body) {
  QByteArray data;
  qsizetype headEnd = -1;
  while ((headEnd = data.indexOf("\r\n\r\n")) < 0 && socket.waitForReadyRead(5000)) data += socket.readAll();
  if (headEnd < 0) return data;
  qsizetype length = 0;
  for (const QByteArray& line : data.left(headEnd).split('\n')) {
    // 15 is the length of "content-length:"; a line "Content-Length: 42" with its CR gives 42
    // after trimming.
    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
  }
  while (data.size() < headEnd + 4 + length && socket.waitForReadyRead(5000)) data += socket.readAll();
  if (body) *body = data.mid(headEnd + 4, length);
  // Returns the head with its blank line; when no blank line came, it returns the raw bytes and
  // leaves body unchanged.
  return data.left(headEnd + 4);
}

quint16 ClosedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  // The server closes on return, which releases the port.
  return server.serverPort();
}

QByteArray Lines(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* l : lines) out += QByteArray(l) + "\r\n";
  return out;
}

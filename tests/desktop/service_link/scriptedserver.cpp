/*
 * Runs a loopback TCP server on its own thread that plays one scripted step per accepted
 * connection: greeting, read one command line, reply, an optional repeated stream, then the ending
 * the step chose. The constructor blocks until the thread has a port, and Finish joins the thread
 * after the last step, or sooner if a client fails to connect within 20 s. Commands and what
 * followed them are recorded under a mutex, so the test thread can read them during or after the
 * script.
 */
#include "scriptedserver.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr int kWaitMs = 20000;

// Reads until a CR LF has arrived, the peer goes quiet or closes, or 20 s pass; the result may
// hold more than one line.
QByteArray ReadUntilLineOrClose(QTcpSocket* s) {
  QByteArray got;
  QDeadlineTimer deadline(kWaitMs);
  while (!got.contains("\r\n") && !deadline.hasExpired()) {
    if (s->bytesAvailable() == 0 && !s->waitForReadyRead(int(deadline.remainingTime()))) break;
    got += s->readAll();
  }
  return got;
}
}  // namespace

QByteArray Lines(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* l : lines) out += QByteArray(l) + "\r\n";
  return out;
}

TScriptedServer::TScriptedServer(std::vector<TScriptedExchange> script) : fScript(std::move(script)) {
  std::promise<quint16> ready;
  auto f = ready.get_future();
  // f.get() blocks until Run has published the port, so Port() is valid as soon as construction
  // returns.
  fThread = std::thread(&TScriptedServer::Run, this, std::move(ready));
  fPort = f.get();
}

TScriptedServer::~TScriptedServer() { Finish(); }

void TScriptedServer::Finish() {
  if (fThread.joinable()) fThread.join();
}

QList<QByteArray> TScriptedServer::Commands() const {
  QMutexLocker l(&fMutex);
  return fCommands;
}
QList<QByteArray> TScriptedServer::Trailers() const {
  QMutexLocker l(&fMutex);
  return fTrailers;
}
int TScriptedServer::Connections() const {
  QMutexLocker l(&fMutex);
  return fConnections;
}

void TScriptedServer::Run(std::promise<quint16> ready) {
  QTcpServer server;
  // Port 0 lets the system choose a free port.
  server.listen(QHostAddress::LocalHost, 0);
  ready.set_value(server.serverPort());
  for (const TScriptedExchange& step : fScript) {
    // A step waits at most 20 s for its client; otherwise the remaining steps are skipped.
    if (!server.waitForNewConnection(kWaitMs)) break;
    QTcpSocket* s = server.nextPendingConnection();
    {
      QMutexLocker l(&fMutex);
      ++fConnections;
    }
    s->write(step.greeting);
    s->waitForBytesWritten(kWaitMs);
    QByteArray command = ReadUntilLineOrClose(s);
    QByteArray rest;
    // Bytes after the first CR LF, such as a QUIT sent in the same packet, become the trailer.
    const qsizetype eol = command.indexOf("\r\n");
    if (eol >= 0) {
      rest = command.mid(eol + 2);
      command.truncate(eol);
    }
    s->write(step.reply);
    // Drains until everything is flushed or a wait fails.
    while (s->bytesToWrite() > 0 && s->waitForBytesWritten(kWaitMs)) {
    }
    for (int i = 0; i < step.streamCount && s->state() == QAbstractSocket::ConnectedState; ++i) {
      s->write(step.stream);
      while (s->bytesToWrite() > 0 && s->waitForBytesWritten(kWaitMs)) {
      }
      if (s->bytesToWrite() > 0) break;  // the client stopped reading
      // waitForDisconnected doubles as the gap between writes and ends the stream early if the
      // client leaves.
      if (step.streamGapMs > 0 && s->waitForDisconnected(step.streamGapMs)) break;
    }
    switch (step.end) {
      case TScriptedExchange::TEnd::WaitQuit:
        // The trailer is read only when no full line arrived with the command.
        if (!rest.contains("\r\n")) rest += ReadUntilLineOrClose(s);
        break;
      case TScriptedExchange::TEnd::Close:
        s->disconnectFromHost();
        if (s->state() != QAbstractSocket::UnconnectedState) s->waitForDisconnected(kWaitMs);
        break;
      case TScriptedExchange::TEnd::Stall:
        // Say nothing more; the client gives up on its own.
        while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(kWaitMs)) rest += s->readAll();
        break;
    }
    {
      QMutexLocker l(&fMutex);
      fCommands << command;
      fTrailers << rest;
    }
    // Deleting each socket here frees it before the next connection is accepted.
    delete s;
  }
}

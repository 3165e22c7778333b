#include "outside/logging_engine/engineserver.h"

#include <QFutureWatcher>
#include <QTcpSocket>
#include <QTimer>

#include "outside/logging_engine/enginecore.h"
#include "platform/ansi.h"

namespace {
// Per-connection progress, kept on the socket itself.
enum class TPhase { Command, AfterReply };
}  // namespace

TEngineServer::TEngineServer(TEngineCore& core, QObject* parent) : QObject(parent), fCore(core) {
  connect(&fServer, &QTcpServer::newConnection, this, &TEngineServer::OnNewConnection);
}

TEngineServer::~TEngineServer() { fClosing = true; }

bool TEngineServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
  if (fServer.listen(address, port)) return true;
  error = fServer.errorString();
  return false;
}

void TEngineServer::Refuse(QTcpSocket* s, const QByteArray& line) {
  s->write(line);
  s->disconnectFromHost();
  connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
  QTimer::singleShot(1000, s, &QObject::deleteLater);
}

void TEngineServer::OnNewConnection() {
  while (QTcpSocket* s = fServer.nextPendingConnection()) {
    const QHostAddress peer = s->peerAddress();
    if (fOpen >= kMaxConnections)
      Refuse(s, "500 Too many connections\r\n");
    else if (fPerPeer.value(peer) < kMaxPerPeer)
      Serve(s, peer);
    else if (fWaiting.value(peer).size() < kMaxPerPeer)
      Wait(s, peer);
    else
      Refuse(s, "500 Too many connections from this address\r\n");
  }
}

// A peer at its limit: the connection is greeted when one of its slots
// frees, or dropped at the command deadline.
void TEngineServer::Wait(QTcpSocket* s, const QHostAddress& peer) {
  fWaiting[peer].append(s);
  auto* giveUp = new QTimer(s);
  giveUp->setObjectName(QStringLiteral("wait"));
  giveUp->setSingleShot(true);
  connect(giveUp, &QTimer::timeout, s, [s] { s->abort(); });
  giveUp->start(fCommandMs);
  connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
  connect(s, &QObject::destroyed, this, [this, peer] {
    auto it = fWaiting.find(peer);
    if (it == fWaiting.end()) return;
    it->removeIf([](const QPointer<QTcpSocket>& p) { return p.isNull(); });
    if (it->isEmpty()) fWaiting.erase(it);
  });
}

void TEngineServer::Release(const QHostAddress& peer) {
  --fOpen;
  if (--fPerPeer[peer] <= 0) fPerPeer.remove(peer);
  if (fClosing) return;
  auto it = fWaiting.find(peer);
  while (it != fWaiting.end() && !it->isEmpty()) {
    QPointer<QTcpSocket> next = it->takeFirst();
    if (it->isEmpty()) fWaiting.erase(it);
    if (next && next->state() == QAbstractSocket::ConnectedState) {
      disconnect(next, nullptr, this, nullptr);
      disconnect(next, &QTcpSocket::disconnected, next, &QObject::deleteLater);
      delete next->findChild<QTimer*>(QStringLiteral("wait"), Qt::FindDirectChildrenOnly);
      Serve(next, peer);
      return;
    }
    it = fWaiting.find(peer);
  }
}

void TEngineServer::Serve(QTcpSocket* s, const QHostAddress& peer) {
  ++fOpen;
  ++fPerPeer[peer];
  s->setReadBufferSize(kMaxCommandBytes * 2);
  auto* deadline = new QTimer(s);
  deadline->setSingleShot(true);
  deadline->setInterval(fCommandMs);
  auto* idle = new QTimer(s);
  idle->setSingleShot(true);
  idle->setInterval(fIdleMs);
  auto phase = std::make_shared<TPhase>(TPhase::Command);
  auto buffer = std::make_shared<QByteArray>();

  auto close = [s] {
    if (s->state() != QAbstractSocket::UnconnectedState) s->abort();
  };
  // Too slow with the command line, or not taking the reply: dropped. Only
  // the reply's progress restarts a timer, so trickled bytes keep no one in.
  connect(deadline, &QTimer::timeout, s, close);
  connect(idle, &QTimer::timeout, s, close);
  connect(s, &QTcpSocket::bytesWritten, idle, qOverload<>(&QTimer::start));
  // The slot frees when the connection ends, not when the socket is deleted later.
  auto released = std::make_shared<bool>(false);
  auto release = [this, peer, released] {
    if (*released) return;
    *released = true;
    Release(peer);
  };
  connect(s, &QTcpSocket::disconnected, this, release);
  connect(s, &QObject::destroyed, this, release);
  connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
  connect(s, &QTcpSocket::errorOccurred, s, [s](QAbstractSocket::SocketError) {
    if (s->state() == QAbstractSocket::UnconnectedState) s->deleteLater();
  });
  connect(s, &QTcpSocket::readyRead, s, [this, s, deadline, idle, phase, buffer] {
    // At most one whole line and its CR LF is ever held.
    *buffer += s->read(kMaxCommandBytes + 2 - buffer->size());
    for (;;) {
      const qsizetype eol = buffer->indexOf("\r\n");
      if (eol > kMaxCommandBytes || (eol < 0 && buffer->size() > kMaxCommandBytes + 1)) {
        buffer->clear();
        if (*phase == TPhase::Command) s->write("500 Line too long\r\n");
        s->disconnectFromHost();
        return;
      }
      if (eol < 0) {
        // After the reply only a line's end matters; keep a CR whose LF is still coming.
        if (*phase == TPhase::AfterReply) *buffer = buffer->endsWith('\r') ? QByteArray("\r") : QByteArray();
        return;
      }
      const QString line = FromAnsi(buffer->left(eol));
      buffer->remove(0, eol + 2);
      if (*phase == TPhase::AfterReply || TEngineCore::IsQuit(line)) {
        buffer->clear();
        s->disconnectFromHost();  // one command per connection
        return;
      }
      *phase = TPhase::AfterReply;
      deadline->stop();
      // A test mail's reply comes when the mail server has answered.
      const QFuture<QByteArray> reply = fCore.Reply(line);
      if (reply.isFinished()) {
        s->write(reply.result());
        idle->start();
      } else {
        auto* watcher = new QFutureWatcher<QByteArray>(s);
        connect(watcher, &QFutureWatcherBase::finished, s, [s, watcher, idle] {
          s->write(watcher->result());
          idle->start();
        });
        watcher->setFuture(reply);
      }
    }
  });
  s->write(fCore.Greeting());
  deadline->start();
}

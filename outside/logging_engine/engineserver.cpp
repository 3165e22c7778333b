#include "engineserver.h"

#include <QTcpSocket>
#include <QTimer>

#include "enginecore.h"
#include "platform/ansi.h"

namespace {
// Per-connection progress, kept on the socket itself.
enum class TPhase { Command, AfterReply };
}  // namespace

TEngineServer::TEngineServer(TEngineCore& core, QObject* parent) : QObject(parent), fCore(core) {
  connect(&fServer, &QTcpServer::newConnection, this, &TEngineServer::OnNewConnection);
}

bool TEngineServer::Listen(quint16 port, QString& error) {
  if (fServer.listen(QHostAddress::Any, port)) return true;
  error = fServer.errorString();
  return false;
}

void TEngineServer::OnNewConnection() {
  while (QTcpSocket* s = fServer.nextPendingConnection()) {
    if (fOpen >= kMaxConnections) {
      s->write("500 Too many connections\r\n");
      s->disconnectFromHost();
      connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      QTimer::singleShot(1000, s, &QObject::deleteLater);
      continue;
    }
    Serve(s);
  }
}

void TEngineServer::Serve(QTcpSocket* s) {
  ++fOpen;
  s->setReadBufferSize(kMaxCommandBytes * 2);
  auto* idle = new QTimer(s);
  idle->setSingleShot(true);
  idle->setInterval(fIdleMs);
  auto phase = std::make_shared<TPhase>(TPhase::Command);
  auto buffer = std::make_shared<QByteArray>();

  auto close = [s] {
    if (s->state() != QAbstractSocket::UnconnectedState) s->abort();
  };
  // A client that goes quiet, or stops taking its reply, is dropped.
  connect(idle, &QTimer::timeout, s, close);
  connect(s, &QTcpSocket::bytesWritten, idle, qOverload<>(&QTimer::start));
  connect(s, &QObject::destroyed, this, [this] { --fOpen; });
  connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
  connect(s, &QTcpSocket::errorOccurred, s, [s](QAbstractSocket::SocketError) {
    if (s->state() == QAbstractSocket::UnconnectedState) s->deleteLater();
  });
  connect(s, &QTcpSocket::readyRead, s, [this, s, idle, phase, buffer] {
    idle->start();
    *buffer += s->read(kMaxCommandBytes * 2 - buffer->size());
    for (;;) {
      const qsizetype eol = buffer->indexOf("\r\n");
      if (eol < 0) {
        if (buffer->size() > kMaxCommandBytes) {
          s->write("500 Line too long\r\n");
          s->disconnectFromHost();
          buffer->clear();
        }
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
      s->write(fCore.Execute(line));
    }
  });
  s->write(fCore.Greeting());
  idle->start();
}

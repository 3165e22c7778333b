/*
 * Counts live sockets in fActive, raising it when a connection is accepted and lowering it when
 * the socket object is destroyed, and closes any descriptor that arrives while the count is at
 * fMax. Each accepted socket owns a single-shot idle timer, found again by its object name, which
 * is restarted on every read and aborts the socket when it fires; HoldIdle stops or restarts it.
 */
#include "tools/web/boundedtcpserver.h"

#include <unistd.h>

#include <QSslSocket>
#include <QTimer>

namespace {
const QString kIdleTimer = QStringLiteral("sondel-idle");
}

TBoundedTcpServer::TBoundedTcpServer(int maxConnections, QObject* parent) : QTcpServer(parent), fMax(maxConnections) {}

void TBoundedTcpServer::HoldIdle(QTcpSocket* socket, bool held) {
  auto* idle = socket->findChild<QTimer*>(kIdleTimer, Qt::FindDirectChildrenOnly);
  if (!idle) return;
  if (held)
    idle->stop();
  else
    idle->start();
}

void TBoundedTcpServer::incomingConnection(qintptr descriptor) {
  // fActive only falls when a socket object is destroyed, so a closed but undeleted socket still
  // holds its place.
  if (fActive >= fMax) {
    ::close(int(descriptor));  // refused: the peer sees the connection closed
    return;
  }
  QTcpSocket* socket = fUseTls ? new QSslSocket : new QTcpSocket;
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    ::close(int(descriptor));
    return;
  }
  ++fActive;
  connect(socket, &QObject::destroyed, this, [this] { --fActive; });
  // A peer that stays silent gives its place back.
  auto* idle = new QTimer(socket);
  idle->setObjectName(kIdleTimer);
  idle->setSingleShot(true);
  connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
  connect(socket, &QIODevice::readyRead, idle, qOverload<>(&QTimer::start));
  // Deleting on disconnect is what triggers destroyed and gives the place back.
  connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  idle->start(fIdleMs);
  if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
    tls->setSslConfiguration(fTls);
    connect(tls, &QSslSocket::sslErrors, tls, [tls] { tls->abort(); });
    tls->startServerEncryption();
  }
  addPendingConnection(socket);
}

#include "desktop/ui/oneinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {
const QByteArray kRaise = QByteArrayLiteral("RAISE\n");
}

TOneInstance::TOneInstance(const QString& name, QObject* parent) : QObject(parent), fName(name) {}

TOneInstance::~TOneInstance() {
  if (fServer) fServer->close();
  if (fLock) fLock->unlock();
}

QString TOneInstance::DefaultName() {
  const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return QStringLiteral("%1-%2").arg(exe.isEmpty() ? QStringLiteral("sondel") : exe).arg(::getuid());
}

QString TOneInstance::Folder() {
  // The user's own runtime folder (XDG_RUNTIME_DIR; Qt makes sure only the
  // user can enter it): in a shared folder such as /tmp another user could
  // take the names first and block every start.
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool TOneInstance::Acquire() {
  const QString folder = Folder();
  if (folder.isEmpty()) {  // no private folder: run unguarded rather than not at all
    fWarning = QStringLiteral("No private runtime folder: a second copy of the program would not be noticed.");
    fOwner = true;
    return true;
  }
  fSocketPath = QDir(folder).filePath(fName + QStringLiteral(".socket"));
  const QString lockPath = QDir(folder).filePath(fName + QStringLiteral(".lock"));
  fLock = std::make_unique<QLockFile>(lockPath);
  fLock->setStaleLockTime(0);  // only a dead owner makes a lock stale, never its age
  if (!fLock->tryLock(0)) {
    if (fLock->error() == QLockFile::LockFailedError) {
      // Held by a live process: hand over and step back.
      SignalPriorInstance();
      fLock.reset();
      return false;
    }
    // The lock cannot be made at all. A copy that answers on the socket runs
    // already; otherwise run unguarded rather than not at all, and say so.
    fLock.reset();
    if (SignalPriorInstance()) return false;
    fWarning = QStringLiteral("Cannot make the lock file %1: a second copy of the program would not be noticed.")
                   .arg(QDir::toNativeSeparators(lockPath));
  }
  fOwner = true;
  // A socket left by a crashed instance would block listen(); the lock says it is ours now.
  QLocalServer::removeServer(fSocketPath);
  fServer = new QLocalServer(this);
  fServer->setSocketOptions(QLocalServer::UserAccessOption);
  connect(fServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = fServer->nextPendingConnection()) {
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->readAll().startsWith(kRaise.trimmed())) emit RaiseRequested();
      });
    }
  });
  fServer->listen(fSocketPath);
  return true;
}

bool TOneInstance::SignalPriorInstance() {
  QLocalSocket socket;
  socket.connectToServer(fSocketPath);
  if (!socket.waitForConnected(2000)) return false;
  socket.write(kRaise);
  const bool sent = socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return sent;
}

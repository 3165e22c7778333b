#pragma once
// The protocol's network side: many independent connections, each one
// greeting, one bounded command line, the reply, then "QUIT " or close.
// Runs in the thread that owns it; never blocks on a client.
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;
class TEngineCore;

class TEngineServer : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxCommandBytes = 4096;
  static constexpr int kMaxConnections = 64;

  explicit TEngineServer(TEngineCore& core, QObject* parent = nullptr);
  // Any address (other machines may connect); port 0 picks a free one.
  bool Listen(quint16 port, QString& error);
  quint16 Port() const { return fServer.serverPort(); }
  void SetIdleTimeoutMs(int ms) { fIdleMs = ms; }
  int Connections() const { return fOpen; }

 private:
  void OnNewConnection();
  void Serve(QTcpSocket* socket);

  TEngineCore& fCore;
  QTcpServer fServer;
  int fIdleMs = 60000;
  int fOpen = 0;
};

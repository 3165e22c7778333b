#pragma once
// The protocol's network side: many independent connections, each one
// greeting, one bounded command line, the reply, then "QUIT " or close.
// Runs in the thread that owns it; never blocks on a client. The protocol
// has no login, so the server listens where the settings say (loopback
// unless a site opens it), gives each connection a fixed time for its
// command line and caps the connections of one peer address.
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;
class TEngineCore;

class TEngineServer : public QObject {
  Q_OBJECT
 public:
  // The command line without its CR LF.
  static constexpr qsizetype kMaxCommandBytes = 4096;
  static constexpr int kMaxConnections = 64;
  // Served at once per peer address; as many more wait for a free slot.
  static constexpr int kMaxPerPeer = 8;

  explicit TEngineServer(TEngineCore& core, QObject* parent = nullptr);
  ~TEngineServer() override;
  // Port 0 picks a free one.
  bool Listen(const QHostAddress& address, quint16 port, QString& error);
  quint16 Port() const { return fServer.serverPort(); }
  QHostAddress Address() const { return fServer.serverAddress(); }
  // Time from the greeting to a whole command line; bytes do not extend it.
  void SetCommandTimeoutMs(int ms) { fCommandMs = ms; }
  // Time a client may leave its reply unread, or stay after it.
  void SetIdleTimeoutMs(int ms) { fIdleMs = ms; }
  int Connections() const { return fOpen; }

 private:
  void OnNewConnection();
  void Serve(QTcpSocket* socket, const QHostAddress& peer);
  void Refuse(QTcpSocket* socket, const QByteArray& line);
  void Wait(QTcpSocket* socket, const QHostAddress& peer);
  void Release(const QHostAddress& peer);

  TEngineCore& fCore;
  int fCommandMs = 10000;
  int fIdleMs = 60000;
  int fOpen = 0;
  bool fClosing = false;
  QHash<QHostAddress, int> fPerPeer;
  QHash<QHostAddress, QList<QPointer<QTcpSocket>>> fWaiting;
  // Last: its sockets (its children) go first and still find the counts.
  QTcpServer fServer;
};

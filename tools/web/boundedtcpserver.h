#pragma once
// The listening socket of sondel-web: at most a given number of connections
// at once (further ones are closed at once), each closed after a minute
// without a byte from its peer, over TLS when a configuration is given.
#include <QSslConfiguration>
#include <QTcpServer>

class TBoundedTcpServer : public QTcpServer {
  Q_OBJECT
 public:
  TBoundedTcpServer(int maxConnections, QObject* parent = nullptr);
  // Every connection from now on speaks TLS with this configuration.
  void SetTls(const QSslConfiguration& tls) {
    fTls = tls;
    fUseTls = true;
  }
  int Active() const { return fActive; }
  void SetIdleMs(int ms) { fIdleMs = ms; }
  // Stops a connection's idle limit while its answer is being made (held),
  // and starts it afresh after.
  static void HoldIdle(QTcpSocket* socket, bool held);

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  int fMax;
  int fActive = 0;
  int fIdleMs = 60 * 1000;
  bool fUseTls = false;
  QSslConfiguration fTls;
};

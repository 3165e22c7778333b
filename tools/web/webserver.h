#pragma once
// The HTTP side of sondel-web: takes requests from its bounded listening
// socket, lets the application answer and writes the reply with the headers
// every answer carries.
#include <QtHttpServer/QAbstractHttpServer>

class TWebApp;
class TBoundedTcpServer;
struct TWebReply;

class TWebServer : public QAbstractHttpServer {
  Q_OBJECT
 public:
  TWebServer(TWebApp& app, QObject* parent = nullptr);
  // Listens through server (owned from then on).
  void Listen(TBoundedTcpServer* server);
  void SetSecure(bool secure) { fSecure = secure; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  void Write(const QHttpServerRequest& request, QTcpSocket* socket, const TWebReply& reply);
  TWebApp& fApp;
  bool fSecure = false;
};

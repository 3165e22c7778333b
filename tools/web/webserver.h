#pragma once
// The HTTP side of sondel-web: takes requests from its bounded listening
// socket, lets the application answer and writes the reply with the headers
// every answer carries. Slow answers are made on worker threads, so the
// server's thread goes on answering others meanwhile.
#include <QThreadPool>
#include <QtHttpServer/QAbstractHttpServer>

class TWebApp;
class TBoundedTcpServer;
struct TWebReply;

class TWebServer : public QAbstractHttpServer {
  Q_OBJECT
 public:
  TWebServer(TWebApp& app, QObject* parent = nullptr);
  ~TWebServer() override;
  // Listens through server (owned from then on).
  void Listen(TBoundedTcpServer* server);
  void SetSecure(bool secure) { fSecure = secure; }
  // Worker threads for slow answers, and how many such answers may be under
  // way or waiting at once; more are answered 503 at once.
  void SetWorkLimits(int threads, int maxRequests);
  int Working() const { return fWorking; }

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  void Write(const QHttpServerRequest& request, QTcpSocket* socket, const TWebReply& reply);
  TWebApp& fApp;
  bool fSecure = false;
  int fWorking = 0;
  int fMaxWorking = 8;
  QThreadPool fWorkers;  // last: waits for its work before the rest goes
};

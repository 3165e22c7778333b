/*
 * Bridges Qt's HTTP server to TWebApp. Each request is copied into a TWebRequest and answered by
 * Handle on the server's thread, and every reply is written with the same set of security headers.
 * Answers that carry work run on a private thread pool, counted against a limit so that excess
 * ones get 503 at once. A watcher brings each result back to the server's thread, where it is
 * written only if the socket is still connected.
 */
#include "tools/web/webserver.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

#include "tools/web/boundedtcpserver.h"
#include "tools/web/webapp.h"

namespace {
// Any method other than GET, HEAD or POST reaches the app as "OTHER".
QByteArray MethodName(QHttpServerRequest::Method m) {
  switch (m) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    case QHttpServerRequest::Method::Post:
      return "POST";
    default:
      return "OTHER";
  }
}
}  // namespace

// Two threads and eight requests until SetWorkLimits is called again, the same as the settings'
// defaults.
TWebServer::TWebServer(TWebApp& app, QObject* parent) : QAbstractHttpServer(parent), fApp(app) { SetWorkLimits(2, 8); }

// Waits for all running and queued work before the members are destroyed.
TWebServer::~TWebServer() { fWorkers.waitForDone(); }

void TWebServer::SetWorkLimits(int threads, int maxRequests) {
  fWorkers.setMaxThreadCount(threads);
  fMaxWorking = maxRequests;
}

void TWebServer::Listen(TBoundedTcpServer* server) {
  server->setParent(this);
  bind(server);
}

bool TWebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  TWebRequest r;
  r.method = MethodName(request.method());
  r.path = request.url().path();
  r.query = request.query();
  r.cookie = request.value("cookie");
  r.body = request.body();
  r.remote = request.remoteAddress().toString();
  TWebAnswer answer = fApp.Handle(r, QDateTime::currentMSecsSinceEpoch());
  if (!answer.work) {
    Write(request, socket, answer.reply);
    return true;
  }
  // fWorking counts an answer from the moment it is queued until its watcher fires. With
  // maxRequests 8, a ninth concurrent answer is refused whether the eight are running or still
  // waiting for a thread.
  if (fWorking >= fMaxWorking) {
    TWebReply busy = ErrorReply(503, QStringLiteral("The server is busy with other charts and reports. Try again."));
    busy.headers << qMakePair(QByteArray("Retry-After"), QByteArray("5"));
    Write(request, socket, busy);
    return true;
  }
  ++fWorking;
  // A peer that left by the time the answer is made gets nothing. Its idle
  // limit waits meanwhile: the peer is silent because it waits for us.
  QPointer<QTcpSocket> peer(socket);
  // Kept by address; it is dereferenced only after the peer check below shows the connection, and
  // with it the request, still exists.
  const QHttpServerRequest* asked = &request;
  TBoundedTcpServer::HoldIdle(socket, true);
  auto* watcher = new QFutureWatcher<TWebReply>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, peer, asked] {
    // The count drops even when the peer is gone, so a client that left frees its place.
    --fWorking;
    const TWebReply reply = watcher->result();
    watcher->deleteLater();
    // The server drops a request with its connection: only a peer still
    // connected has the request this answer is for.
    if (!peer || peer->state() != QAbstractSocket::ConnectedState) return;
    TBoundedTcpServer::HoldIdle(peer, false);
    Write(*asked, peer, reply);
  });
  // The work is moved into the pool task, and any exception becomes a 500 reply, so the watcher
  // gets a result in every case.
  watcher->setFuture(QtConcurrent::run(&fWorkers, [work = std::move(answer.work)]() -> TWebReply {
    try {
      return work();
    } catch (const std::exception& e) {
      return ErrorReply(500, QStringLiteral("the answer could not be made: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
      return ErrorReply(500, QStringLiteral("the answer could not be made"));
    }
  }));
  return true;
}

void TWebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  Write(request, socket, ErrorReply(404, QStringLiteral("not found")));
}

void TWebServer::Write(const QHttpServerRequest& request, QTcpSocket* socket, const TWebReply& reply) {
  QHttpServerResponder responder = makeResponder(request, socket);
  responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
  if (!reply.type.isEmpty()) responder.writeHeader("Content-Type", reply.type);
  for (const auto& h : reply.headers) responder.writeHeader(h.first, h.second);
  // Every answer: only our own scripts and styles, never in a frame, no
  // guessing of types, no address passed on.
  responder.writeHeader("Content-Security-Policy",
                        "default-src 'self'; img-src 'self' data:; object-src 'none'; frame-ancestors 'none'; "
                        "form-action 'self'; base-uri 'none'");
  responder.writeHeader("X-Content-Type-Options", "nosniff");
  responder.writeHeader("X-Frame-Options", "DENY");
  responder.writeHeader("Referrer-Policy", "no-referrer");
  // HSTS for a year, sent only when serving over TLS.
  if (fSecure) responder.writeHeader("Strict-Transport-Security", "max-age=31536000");
  // A HEAD reply keeps the Content-Length of the full body but sends no body.
  const bool head = request.method() == QHttpServerRequest::Method::Head;
  responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
  responder.writeBody(head ? QByteArray() : reply.body);
}

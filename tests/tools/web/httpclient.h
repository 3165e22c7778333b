#pragma once
// A plain HTTP/1.1 client over a real socket for the tests: one request per
// connection, the reply read to its Content-Length.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QTcpSocket;

struct THttpReply {
  int status = 0;  // 0: no answer
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  QByteArray Header(const QByteArray& name) const;  // the first one, any case
};

THttpReply HttpRequest(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& cookie = {},
                       const QByteArray& formBody = {});
// The same in two halves, for a test that holds a request open: the request
// on a connected socket, then its reply (waiting up to a minute for each part).
void SendHttpRequest(QTcpSocket& socket, const QByteArray& method, const QByteArray& target,
                     const QByteArray& cookie = {}, const QByteArray& formBody = {});
THttpReply ReadHttpReply(QTcpSocket& socket);
// Over TLS, trusting only the authority given (PEM) and checking that the
// server's certificate is for 127.0.0.1; no answer (status 0) when the
// handshake fails.
THttpReply HttpsRequest(quint16 port, const QByteArray& authorityPem, const QByteArray& method,
                        const QByteArray& target, const QByteArray& cookie = {}, const QByteArray& formBody = {});
// "name=value" of a Set-Cookie header, for the Cookie header of the next requests.
QByteArray CookieOf(const THttpReply& reply);

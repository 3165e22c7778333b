#include "tests/tools/web/httpclient.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

// An absent header and an empty one both give an empty array.
QByteArray THttpReply::Header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

void SendHttpRequest(QTcpSocket& s, const QByteArray& method, const QByteArray& target, const QByteArray& cookie,
                     const QByteArray& formBody) {
  QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!cookie.isEmpty()) request += "Cookie: " + cookie + "\r\n";
  // Only POST gets a content type and length; the body follows the blank line either way.
  if (method == "POST")
    request +=
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(formBody.size()) +
        "\r\n";
  request += "\r\n" + formBody;
  s.write(request);
  s.waitForBytesWritten(10000);  // sent now, not when the reply is awaited
}

// The status is the second word of the first line, so "HTTP/1.1 303 See Other" gives 303. Without
// Content-Length the length is 0, and reading stops once the headers are in. With headerEnd 100
// and length 5, reading stops when data holds 109 bytes. It also stops after a minute without
// data, or when the peer closes. If no blank line ever arrives, the status stays 0.
THttpReply ReadHttpReply(QTcpSocket& s) {
  THttpReply reply;
  QByteArray data;
  qsizetype headerEnd = -1;
  qint64 length = -1;
  while (s.waitForReadyRead(60000) || s.bytesAvailable()) {
    data += s.readAll();
    if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
      const QList<QByteArray> lines = data.left(headerEnd).split('\n');
      reply.status = lines.value(0).split(' ').value(1).toInt();
      for (int i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) reply.headers << qMakePair(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
      }
      length = reply.Header("Content-Length").toLongLong();
    }
    if (headerEnd >= 0 && data.size() - headerEnd - 4 >= length) break;
  }
  if (headerEnd >= 0) reply.body = data.mid(headerEnd + 4, length);
  return reply;
}

THttpReply HttpRequest(quint16 port, const QByteArray& method, const QByteArray& target, const QByteArray& cookie,
                       const QByteArray& formBody) {
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!s.waitForConnected(10000)) return {};
  SendHttpRequest(s, method, target, cookie, formBody);
  return ReadHttpReply(s);
}

THttpReply HttpsRequest(quint16 port, const QByteArray& authorityPem, const QByteArray& method,
                        const QByteArray& target, const QByteArray& cookie, const QByteArray& formBody) {
  QSslSocket s;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates(QSslCertificate::fromData(authorityPem, QSsl::Pem));
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  s.setSslConfiguration(tls);
  s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
  if (!s.waitForEncrypted(10000)) return {};
  SendHttpRequest(s, method, target, cookie, formBody);
  return ReadHttpReply(s);
}

// "sondel_session=abc; HttpOnly" gives "sondel_session=abc"; a reply without the header gives an
// empty array.
QByteArray CookieOf(const THttpReply& reply) { return reply.Header("Set-Cookie").split(';').value(0); }

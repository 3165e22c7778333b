#include "outside/logging_engine/enginemail.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {
// One reply, continuation lines ("250-...") included; its code or 0.
int Reply(QTcpSocket& s, int timeoutMs, QString& text) {
  for (;;) {
    while (!s.canReadLine()) {
      if (!s.waitForReadyRead(timeoutMs)) return 0;
    }
    const QByteArray line = s.readLine(4096).trimmed();
    text = QString::fromLatin1(line);
    if (line.size() < 3) return 0;
    if (line.size() == 3 || line[3] != '-') return line.left(3).toInt();
  }
}

bool Step(QTcpSocket& s, const QByteArray& command, int expected, int timeoutMs, QString& error) {
  if (!command.isEmpty()) {
    s.write(command + "\r\n");
    if (!s.waitForBytesWritten(timeoutMs)) {
      error = QStringLiteral("cannot send %1").arg(QString::fromLatin1(command.left(10)));
      return false;
    }
  }
  QString text;
  const int code = Reply(s, timeoutMs, text);
  if (code / 100 == expected / 100) return true;
  error = QStringLiteral("%1 answered \"%2\"")
              .arg(command.isEmpty() ? QStringLiteral("greeting")
                                     : QString::fromLatin1(command.left(
                                           command.indexOf(' ') < 0 ? command.size() : command.indexOf(' '))),
                   text.isEmpty() ? QStringLiteral("nothing") : text);
  return false;
}

// Dot-stuffed body with CR LF line ends.
QByteArray Body(const QString& text) {
  QByteArray out;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line.remove(QLatin1Char('\r'));
    if (line.startsWith(QLatin1Char('.'))) line.prepend(QLatin1Char('.'));
    out += line.toUtf8() + "\r\n";
  }
  return out;
}

QString OneLine(QString s) { return s.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' ')); }
}  // namespace

QStringList MailAddresses(const QString& list) {
  static const QRegularExpression kSplit(QStringLiteral("[;,\\s]+"));
  static const QRegularExpression kAddress(QStringLiteral("^[^@<>()\\[\\]\\\\\",;:\\s]+@[A-Za-z0-9.-]+$"));
  QStringList out;
  for (const QString& a : list.split(kSplit, Qt::SkipEmptyParts))
    if (kAddress.match(a).hasMatch()) out << a;
  return out;
}

bool SendMail(const QString& server, const TMailMessage& m, QString& error, int timeoutMs) {
  const QString host = server.section(QLatin1Char(':'), 0, 0).trimmed();
  bool ok = true;
  const int port = server.contains(QLatin1Char(':')) ? server.section(QLatin1Char(':'), 1).toInt(&ok) : 25;
  if (host.isEmpty() || !ok || port <= 0 || port > 65535) {
    error = QStringLiteral("bad mail server \"%1\"").arg(server);
    return false;
  }
  if (m.to.isEmpty()) {
    error = QStringLiteral("no valid address");
    return false;
  }
  QTcpSocket s;
  s.connectToHost(host, quint16(port));
  if (!s.waitForConnected(timeoutMs)) {
    error = QStringLiteral("cannot reach %1: %2").arg(server, s.errorString());
    return false;
  }
  if (!Step(s, {}, 220, timeoutMs, error) || !Step(s, "EHLO sondel", 250, timeoutMs, error) ||
      !Step(s, "MAIL FROM:<" + m.from.toLatin1() + ">", 250, timeoutMs, error))
    return false;
  for (const QString& to : m.to)
    if (!Step(s, "RCPT TO:<" + to.toLatin1() + ">", 250, timeoutMs, error)) return false;
  if (!Step(s, "DATA", 354, timeoutMs, error)) return false;
  QByteArray data;
  data += "From: " + m.from.toLatin1() + "\r\n";
  data += "To: " + m.to.join(QStringLiteral(", ")).toLatin1() + "\r\n";
  data += "Subject: " + OneLine(m.subject).toUtf8() + "\r\n";
  data += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  data += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
  data += Body(m.body) + ".";
  if (!Step(s, data, 250, timeoutMs, error)) return false;
  Step(s, "QUIT", 221, timeoutMs, error);  // the mail is accepted either way
  error.clear();
  return true;
}

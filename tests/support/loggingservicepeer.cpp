/*
 * Each connection runs Play on the server thread: the greeting, one command line, the exchange
 * chosen by ExchangeFor, then the end that exchange asks for. fMutex guards the script position,
 * the replies and the records, which the test thread reads and changes while clients connect.
 */
#include "tests/support/loggingservicepeer.h"

TLoggingServicePeer::TLoggingServicePeer()
    : fServer(std::make_unique<TScriptedServer>([this](QTcpSocket& s) { Play(s); })) {}

TLoggingServicePeer::TLoggingServicePeer(std::vector<TScriptedExchange> script) : fScript(std::move(script)) {
  // fServer starts serving at once, so it is made only after fScript holds the script; its limit,
  // the script's length, ends the server after the last exchange.
  fServer = std::make_unique<TScriptedServer>([this](QTcpSocket& s) { Play(s); }, int(fScript.size()));
}

void TLoggingServicePeer::SetReply(const QByteArray& command, const QByteArray& reply, TScriptedExchange::TEnd end) {
  QMutexLocker lock(&fMutex);
  TScriptedExchange exchange;
  exchange.reply = reply;
  exchange.end = end;
  // Replacing keeps the entry's place; ExchangeFor takes the first prefix that matches, so after
  // "VERSION" a later "VERSION 2" is never reached.
  for (auto& r : fReplies)
    if (r.first == command) {
      r.second = exchange;
      return;
    }
  fReplies.append({command, exchange});
}

void TLoggingServicePeer::SetReply(const QString& command, const QStringList& lines) {
  QByteArray reply;
  for (const QString& line : lines) reply += line.toLatin1() + "\r\n";
  SetReply(command.toLatin1(), reply);
}

void TLoggingServicePeer::ClearReply(const QString& command) {
  QMutexLocker lock(&fMutex);
  fReplies.removeIf([&](const auto& r) { return r.first == command.toLatin1(); });
}

QList<QByteArray> TLoggingServicePeer::Commands() const {
  QMutexLocker lock(&fMutex);
  return fCommands;
}

QList<QByteArray> TLoggingServicePeer::Trailers() const {
  QMutexLocker lock(&fMutex);
  return fTrailers;
}

QStringList TLoggingServicePeer::Received() const {
  QStringList out;
  for (const QByteArray& c : Commands()) out << QString::fromLatin1(c);
  return out;
}

std::optional<TScriptedExchange> TLoggingServicePeer::ExchangeFor(const QByteArray& command) {
  QMutexLocker lock(&fMutex);
  // Each connection uses up one script step whatever it sent; prefix replies apply only after the
  // script has played.
  if (fNext < fScript.size()) return fScript[fNext++];
  for (const auto& r : fReplies)
    if (command.startsWith(r.first)) return r.second;
  return std::nullopt;
}

void TLoggingServicePeer::Play(QTcpSocket& s) {
  TScriptedServer::Send(s, kGreeting);
  QByteArray command = TScriptedServer::ReadUntilLineOrClose(s);
  QByteArray rest;
  // The client may send its goodbye line in the same read; that part is kept as the trailer.
  const qsizetype eol = command.indexOf("\r\n");
  if (eol >= 0) {
    rest = command.mid(eol + 2);
    command.truncate(eol);
  }
  {
    QMutexLocker lock(&fMutex);
    fCommands << command;  // at once: a test may look as soon as its client is done
  }
  const std::optional<TScriptedExchange> step = ExchangeFor(command);
  if (step) {
    TScriptedServer::Send(s, step->reply);
    for (int i = 0; i < step->streamCount && s.state() == QAbstractSocket::ConnectedState; ++i) {
      s.write(step->stream);
      while (s.bytesToWrite() > 0 && s.waitForBytesWritten(TScriptedServer::kWaitMs)) {
      }
      if (s.bytesToWrite() > 0) break;  // the client stopped reading
      // The wait doubles as the gap and ends the stream early once the client has gone.
      if (step->streamGapMs > 0 && s.waitForDisconnected(step->streamGapMs)) break;
    }
    switch (step->end) {
      case TScriptedExchange::TEnd::WaitQuit:
        // If the goodbye line already came with the command, nothing more is read.
        if (!rest.contains("\r\n")) rest += TScriptedServer::ReadUntilLineOrClose(s);
        break;
      case TScriptedExchange::TEnd::Close:
        break;
      case TScriptedExchange::TEnd::Stall:
        // Say nothing more; the client gives up on its own.
        while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(TScriptedServer::kWaitMs))
          rest += s.readAll();
        break;
    }
  } else {
    s.abort();  // nothing scripted: the service goes away
  }
  QMutexLocker lock(&fMutex);
  fTrailers << rest;
}

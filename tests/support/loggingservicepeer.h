#pragma once
// A scripted logging service on 127.0.0.1: it greets, reads the command line
// and answers it. It either plays a script, one exchange per connection in
// order, or answers each command with the reply set for its start; a command
// with no reply makes the service go away. It records what the clients sent.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/scriptedserver.h"

struct TScriptedExchange {
  // After the reply: wait for the client's goodbye line, close, or say nothing more.
  enum class TEnd { WaitQuit, Close, Stall };
  QByteArray reply;  // raw bytes sent after the command line
  TEnd end = TEnd::WaitQuit;
  // After the reply: these bytes again and again, streamCount times and
  // streamGapMs apart, until the client goes away (a flood or a trickle).
  QByteArray stream;
  int streamCount = 0;
  int streamGapMs = 0;

  // An exchange that only replies.
  static TScriptedExchange Reply(QByteArray bytes) {
    TScriptedExchange e;
    e.reply = std::move(bytes);
    return e;
  }
};

class TLoggingServicePeer {
 public:
  // Answers by command (SetReply).
  TLoggingServicePeer();
  // Plays the script, one exchange per connection.
  explicit TLoggingServicePeer(std::vector<TScriptedExchange> script);

  // The reply for command lines that start with `command` ("VERSION ").
  void SetReply(const QByteArray& command, const QByteArray& reply,
                TScriptedExchange::TEnd end = TScriptedExchange::TEnd::WaitQuit);
  // The same with reply lines (without CR LF).
  void SetReply(const QString& command, const QStringList& lines);
  void ClearReply(const QString& command);

  quint16 Port() const { return fServer->Port(); }
  int Connections() const { return fServer->Connections(); }
  // Waits until the script has played (clients must be done).
  void Finish() { fServer->Finish(); }

  // What each connection sent: the command line (without CR LF), then what followed it.
  QList<QByteArray> Commands() const;
  QList<QByteArray> Trailers() const;
  QStringList Received() const;

  static constexpr const char* kGreeting = "220 Sondel scripted service\r\n";

 private:
  void Play(QTcpSocket& socket);
  std::optional<TScriptedExchange> ExchangeFor(const QByteArray& command);

  mutable QMutex fMutex;
  std::vector<TScriptedExchange> fScript;
  size_t fNext = 0;
  QList<QPair<QByteArray, TScriptedExchange>> fReplies;
  QList<QByteArray> fCommands, fTrailers;
  std::unique_ptr<TScriptedServer> fServer;  // last: stops before the rest goes
};

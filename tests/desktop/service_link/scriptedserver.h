#pragma once
// A loopback server that plays one scripted exchange per connection on its
// own thread and records what the client sent.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <future>
#include <thread>
#include <vector>

struct TScriptedExchange {
  enum class TEnd { WaitQuit, Close, Stall };
  QByteArray reply;  // raw bytes sent after the command line
  TEnd end = TEnd::WaitQuit;
  QByteArray greeting = "Sondel test service\r\n";
  // After the reply: these bytes again and again, streamCount times and
  // streamGapMs apart, until the client goes away (a flood or a trickle).
  QByteArray stream;
  int streamCount = 0;
  int streamGapMs = 0;
};

class TScriptedServer {
 public:
  explicit TScriptedServer(std::vector<TScriptedExchange> script);
  ~TScriptedServer();
  // Waits until the script has played (clients must be done).
  void Finish();

  quint16 Port() const { return fPort; }
  // What each connection sent: the command line, then what followed it.
  QList<QByteArray> Commands() const;
  QList<QByteArray> Trailers() const;
  int Connections() const;

 private:
  void Run(std::promise<quint16> ready);

  std::vector<TScriptedExchange> fScript;
  std::thread fThread;
  quint16 fPort = 0;
  mutable QMutex fMutex;
  QList<QByteArray> fCommands, fTrailers;
  int fConnections = 0;
};

// Joins lines with CR LF, each line terminated.
QByteArray Lines(std::initializer_list<const char*> lines);

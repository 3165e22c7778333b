#pragma once
// The listening side of the web alarm service: before the HTTP server sees
// a byte, each connection's requests are framed here so that a body over
// the limit is refused by its Content-Length (or, chunked, as soon as it
// passes the limit) instead of being buffered, and a connection that has
// not sent a whole request within the time limit is closed.
#include <QTcpServer>

struct TRequestLimits {
  qsizetype maxBody = 1 << 20;
  qsizetype maxHead = 64 << 10;  // request line and headers
  int requestTimeoutMs = 30000;  // from connect, or from the previous request, to a whole request
};

class TGuardedTcpServer : public QTcpServer {
 public:
  explicit TGuardedTcpServer(const TRequestLimits& limits, QObject* parent = nullptr)
      : QTcpServer(parent), fLimits(limits) {}

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  TRequestLimits fLimits;
};

// Reads HTTP/1.1 request framing from a stream of bytes; knows where each
// request ends. Errors are returned as data.
class TRequestFramer {
 public:
  enum class TVerdict { More, RequestDone, TooLarge, Bad };
  explicit TRequestFramer(const TRequestLimits& limits) : fLimits(limits) {}
  // Feeds the next bytes of the connection; stops at the first verdict other than More
  // or RequestDone and reports the last one.
  TVerdict Feed(const char* data, qsizetype size, int* requestsDone = nullptr);

 private:
  enum class TState { Head, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailer };
  TVerdict HeadDone();

  TRequestLimits fLimits;
  TState fState = TState::Head;
  QByteArray fLine;  // the head, or the current chunk-size or trailer line
  qsizetype fRemaining = 0;
  qsizetype fBody = 0;
};

#pragma once
// Blocking CR LF line transport of the logging-service protocol, shared by
// the desktop's protocol client and the engine library's inquiries.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <memory>

class QTcpSocket;

// What one connection may take from its peer before the exchange is given
// up as lost: a peer that floods or trickles cannot hold the client forever.
struct TReplyLimits {
  int totalMs = 60 * 1000;  // 0 or less: no total time limit
  qint64 maxBytes = qint64(16) * 1024 * 1024;
  qint64 maxLines = 1000 * 1000;
};

class TRfLineSocket {
 public:
  // Longest reply line accepted; anything longer is a protocol error.
  static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

  TRfLineSocket();
  ~TRfLineSocket();
  TRfLineSocket(const TRfLineSocket&) = delete;
  TRfLineSocket& operator=(const TRfLineSocket&) = delete;

  void SetConnectTimeoutMs(int ms) { fConnectTimeoutMs = ms; }
  void SetLineTimeoutMs(int ms) { fLineTimeoutMs = ms; }
  int ConnectTimeoutMs() const { return fConnectTimeoutMs; }
  int LineTimeoutMs() const { return fLineTimeoutMs; }
  // Limits of the connections opened from now on; the clock starts at Open.
  void SetReplyLimits(const TReplyLimits& limits) { fLimits = limits; }

  // Closes any open connection first.
  bool Open(const QString& host, quint16 port);
  void Close();

  // Waits up to ms for the peer to send anything; false when it stays silent.
  bool WaitForData(int ms);
  // Next line without its CR LF. When the peer closes, stalls past the line
  // time-out, sends an over-long line or passes a reply limit, returns what
  // was collected (possibly empty) and the connection counts as lost from
  // then on.
  QString ReadLine();
  bool WriteLine(const QString& line);

  bool Lost() const { return fLost; }
  // The connection was given up because it passed a reply limit.
  bool LimitPassed() const { return fLimitPassed; }
  // Still connected and nothing went wrong during the exchange.
  bool IsOpen() const;

 private:
  void MarkLost();
  QString GiveUp(bool limit);

  std::unique_ptr<QTcpSocket> fSocket;
  QByteArray fBuffer;
  qsizetype fScanned = 0;  // bytes of fBuffer already searched for CR LF
  bool fLost = false;
  bool fLimitPassed = false;
  int fConnectTimeoutMs = 5000;
  int fLineTimeoutMs = 15000;
  TReplyLimits fLimits;
  QDeadlineTimer fReplyDeadline;
  qint64 fBytesRead = 0;
  qint64 fLinesRead = 0;
};

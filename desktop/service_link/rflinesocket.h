#pragma once
// Blocking CR LF line transport of the logging-service protocol.
#include <QByteArray>
#include <QString>
#include <memory>

class QTcpSocket;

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

  // Closes any open connection first.
  bool Open(const QString& host, quint16 port);
  void Close();

  // Next line without its CR LF. When the peer closes, stalls past the line
  // time-out or sends an over-long line, returns what was collected (possibly
  // empty) and the connection counts as lost from then on.
  QString ReadLine();
  bool WriteLine(const QString& line);

  bool Lost() const { return fLost; }
  bool LineTooLong() const { return fTooLong; }
  // Still connected and nothing went wrong during the exchange.
  bool IsOpen() const;

 private:
  void MarkLost();

  std::unique_ptr<QTcpSocket> fSocket;
  QByteArray fBuffer;
  qsizetype fScanned = 0;  // bytes of fBuffer already searched for CR LF
  bool fLost = false;
  bool fTooLong = false;
  int fConnectTimeoutMs = 5000;
  int fLineTimeoutMs = 15000;
};

/*
 * Reads and writes CR LF lines over a blocking TCP socket, converting text through the ANSI
 * helpers. ReadLine keeps unread bytes in fBuffer between calls and remembers how far it has
 * searched. A peer close, a stall past the line time-out or an over-long line sets fLost. Close
 * clears the buffer and flags so the next Open starts fresh.
 */
#include "rflinesocket.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include "platform/ansi.h"

namespace {
// Bounds what the socket buffers on our behalf while a long line arrives.
constexpr qint64 kSocketBufferBytes = 256 * 1024;
}  // namespace

TRfLineSocket::TRfLineSocket() = default;
TRfLineSocket::~TRfLineSocket() { Close(); }

bool TRfLineSocket::Open(const QString& host, quint16 port) {
  Close();
  fSocket = std::make_unique<QTcpSocket>();
  fSocket->setReadBufferSize(kSocketBufferBytes);
  fSocket->connectToHost(host, port);
  if (!fSocket->waitForConnected(fConnectTimeoutMs)) {
    fSocket->abort();
    fSocket.reset();
    return false;
  }
  return true;
}

void TRfLineSocket::Close() {
  if (fSocket) {
    fSocket->abort();
    fSocket.reset();
  }
  fBuffer.clear();
  fScanned = 0;
  fLost = false;
  fTooLong = false;
}

bool TRfLineSocket::IsOpen() const { return fSocket && !fLost && fSocket->state() == QAbstractSocket::ConnectedState; }

void TRfLineSocket::MarkLost() {
  fLost = true;
  if (fSocket) fSocket->abort();
}

QString TRfLineSocket::ReadLine() {
  if (!fSocket) return {};
  QDeadlineTimer deadline(fLineTimeoutMs);
  for (;;) {
    const qsizetype from = fScanned > 0 ? fScanned - 1 : 0;  // a CR may end the last chunk
    const qsizetype end = fBuffer.indexOf("\r\n", from);
    if (end >= 0) {
      const QByteArray line = fBuffer.left(end);
      fBuffer.remove(0, end + 2);
      fScanned = 0;
      return FromAnsi(line);
    }
    fScanned = fBuffer.size();
    // More than kMaxLineBytes plus one byte without a CR LF can no longer become an allowed line:
    // at most the CR of a line of exactly the limit may still wait for its LF.
    if (fBuffer.size() > kMaxLineBytes + 1) {
      fTooLong = true;
      MarkLost();
      fBuffer.clear();
      fScanned = 0;
      return {};
    }
    if (fLost) {
      const QByteArray rest = fBuffer;
      fBuffer.clear();
      fScanned = 0;
      return FromAnsi(rest);
    }
    // The deadline covers the whole line, so each wait gets only what is left of it.
    if (fSocket->bytesAvailable() == 0) {
      if (fSocket->state() != QAbstractSocket::ConnectedState || deadline.hasExpired() ||
          !fSocket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        MarkLost();
        continue;  // hand out what was collected
      }
    }
    // Reading no more than the room left keeps fBuffer at most kMaxLineBytes + 2 long, so the
    // length check trips before memory grows further.
    const qint64 room = kMaxLineBytes + 2 - fBuffer.size();
    fBuffer += fSocket->read(qMax<qint64>(1, qMin(room, fSocket->bytesAvailable())));
  }
}

bool TRfLineSocket::WriteLine(const QString& line) {
  if (!IsOpen()) return false;
  QByteArray bytes = ToAnsi(line);
  bytes += "\r\n";
  if (fSocket->write(bytes) != bytes.size()) return false;
  while (fSocket->bytesToWrite() > 0) {
    if (!fSocket->waitForBytesWritten(fLineTimeoutMs)) {
      MarkLost();
      return false;
    }
  }
  return true;
}

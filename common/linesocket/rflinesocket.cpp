/*
 * Exchanges CR LF terminated lines over a blocking QTcpSocket, converting text from and to the
 * ANSI code page. Open starts one reply deadline for the whole connection; ReadLine collects bytes
 * in fBuffer, counts delivered bytes and lines against the reply limits and waits no longer than
 * the earlier of the line time-out and that deadline. Every failure ends in MarkLost, directly or
 * through GiveUp, after which WriteLine refuses and ReadLine hands out only what was buffered;
 * Close clears all counters and flags so the object can be opened again.
 */
#include "common/linesocket/rflinesocket.h"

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
  // A total limit of 0 or less gives a deadline that never expires; the clock runs from here for
  // the whole connection.
  fReplyDeadline = fLimits.totalMs > 0 ? QDeadlineTimer(fLimits.totalMs) : QDeadlineTimer(QDeadlineTimer::Forever);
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
  fLimitPassed = false;
  fBytesRead = 0;
  fLinesRead = 0;
}

bool TRfLineSocket::IsOpen() const { return fSocket && !fLost && fSocket->state() == QAbstractSocket::ConnectedState; }

void TRfLineSocket::MarkLost() {
  fLost = true;
  if (fSocket) fSocket->abort();
}

QString TRfLineSocket::GiveUp(bool limit) {
  fLimitPassed = fLimitPassed || limit;
  MarkLost();
  fBuffer.clear();
  fScanned = 0;
  return {};
}

bool TRfLineSocket::WaitForData(int ms) {
  if (!fSocket || fLost) return false;
  if (!fBuffer.isEmpty() || fSocket->bytesAvailable() > 0) return true;
  const qint64 wait = fReplyDeadline.isForever() ? ms : qMin<qint64>(ms, fReplyDeadline.remainingTime());
  return fSocket->state() == QAbstractSocket::ConnectedState && wait > 0 && fSocket->waitForReadyRead(int(wait));
}

QString TRfLineSocket::ReadLine() {
  if (!fSocket) return {};
  // The line time-out, but never past the end of the reply's time.
  QDeadlineTimer deadline(fLineTimeoutMs);
  // Compares absolute times and uses the reply deadline when it falls earlier; replyClock then
  // lets its expiry count as a passed limit.
  const bool replyClock = fReplyDeadline.deadline() < deadline.deadline();
  if (replyClock) deadline = fReplyDeadline;
  for (;;) {
    // Starting one byte back finds a CR LF whose CR came with the previous read: with "ab" and CR
    // scanned (3 bytes), an arriving LF is found by searching from index 2.
    const qsizetype from = fScanned > 0 ? fScanned - 1 : 0;  // a CR may end the last chunk
    const qsizetype end = fBuffer.indexOf("\r\n", from);
    if (end >= 0) {
      fBytesRead += end + 2;
      ++fLinesRead;
      if (fBytesRead > fLimits.maxBytes || fLinesRead > fLimits.maxLines) return GiveUp(true);
      const QByteArray line = fBuffer.left(end);
      fBuffer.remove(0, end + 2);
      fScanned = 0;
      return FromAnsi(line);
    }
    fScanned = fBuffer.size();
    // A longest line plus its CR still waiting for the LF may sit in the buffer; kMaxLineBytes + 2
    // bytes without CR LF end the exchange as a protocol error, not as a passed limit. Bytes not
    // yet delivered count towards maxBytes too.
    if (fBuffer.size() > kMaxLineBytes + 1) return GiveUp(false);
    if (fBytesRead + fBuffer.size() > fLimits.maxBytes) return GiveUp(true);
    // After a loss the buffered rest is handed out once as the last line; later calls find an
    // empty buffer and return empty text.
    if (fLost) {
      const QByteArray rest = fBuffer;
      fBuffer.clear();
      fScanned = 0;
      return FromAnsi(rest);
    }
    if (fSocket->bytesAvailable() == 0) {
      if (fSocket->state() != QAbstractSocket::ConnectedState || deadline.hasExpired() ||
          !fSocket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        if (replyClock && fReplyDeadline.hasExpired()) fLimitPassed = true;
        MarkLost();
        continue;  // hand out what was collected
      }
    }
    // Reads no more than fits up to kMaxLineBytes + 2 buffered bytes, but at least one byte.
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

/*
 * Frames the HTTP/1.1 requests of each accepted connection before the HTTP server reads them.
 * incomingConnection gives every socket its own TRequestFramer and a single-shot deadline timer.
 * On each readyRead the buffered bytes are peeked and fed to the framer, which steps through head,
 * body, chunk-size, chunk-data and trailer states and counts body bytes without keeping them. A
 * TooLarge or Bad verdict sends a fixed error reply and aborts the socket, and each completed
 * request restarts the deadline.
 */
#include "outside/webalarm_service/requestguard.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
// Fixed replies written raw before the socket is aborted. Content-Length 0 and Connection: close
// tell the client that nothing follows.
const QByteArray kTooLarge = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const QByteArray kBad = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Value of one header in a head block, or a null array.
QByteArray HeaderValue(const QByteArray& head, const QByteArray& name) {
  for (const QByteArray& line : head.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    // The name is matched without case against the text before the first colon, and trimming also
    // drops the CR of CR LF lines. The first matching header wins.
    if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}
}  // namespace

TRequestFramer::TVerdict TRequestFramer::HeadDone() {
  const QByteArray length = HeaderValue(fLine, "content-length");
  const QByteArray coding = HeaderValue(fLine, "transfer-encoding");
  fLine.clear();
  fBody = 0;
  // Transfer-Encoding takes precedence over Content-Length, and only the single coding chunked is
  // accepted, so "gzip, chunked" is Bad.
  if (!coding.isNull()) {
    if (coding.toLower() != "chunked") return TVerdict::Bad;
    fState = TState::ChunkSize;
    return TVerdict::More;
  }
  if (length.isNull()) {  // a request without a length has no body
    fState = TState::Head;
    return TVerdict::RequestDone;
  }
  bool ok = false;
  const qint64 n = length.toLongLong(&ok);
  if (!ok || n < 0) return TVerdict::Bad;
  // The declared length is judged before any body byte arrives, and a length of 0 ends the request
  // at once.
  if (n > fLimits.maxBody) return TVerdict::TooLarge;
  fRemaining = qsizetype(n);
  fState = fRemaining > 0 ? TState::Body : TState::Head;
  return fRemaining > 0 ? TVerdict::More : TVerdict::RequestDone;
}

TRequestFramer::TVerdict TRequestFramer::Feed(const char* data, qsizetype size, int* requestsDone) {
  TVerdict last = TVerdict::More;
  auto done = [&] {
    last = TVerdict::RequestDone;
    if (requestsDone) ++*requestsDone;
  };
  qsizetype i = 0;
  while (i < size) {
    switch (fState) {
      case TState::Head:
      case TState::ChunkSize:
      case TState::Trailer: {
        const char* nl = static_cast<const char*>(memchr(data + i, '\n', size_t(size - i)));
        const qsizetype take = nl ? nl - (data + i) + 1 : size - i;
        fLine.append(data + i, take);
        i += take;
        // The limit is checked on every piece, before the line is complete, so a head without line
        // breaks cannot grow past it. The same limit also bounds each chunk-size and trailer line.
        if (fLine.size() > fLimits.maxHead) return fState == TState::Head ? TVerdict::TooLarge : TVerdict::Bad;
        if (!nl) break;
        if (fState == TState::Head) {
          if (fLine == "\r\n" || fLine == "\n") {  // blank lines between requests
            fLine.clear();
          } else if (fLine.endsWith("\r\n\r\n") || fLine.endsWith("\n\n")) {
            // The head ends at its first blank line, which is checked each time a line completes.
            const TVerdict v = HeadDone();
            if (v == TVerdict::RequestDone)
              done();
            else if (v != TVerdict::More)
              return v;
          }
        } else if (fState == TState::ChunkSize) {
          bool ok = false;
          const qint64 n = fLine.trimmed().split(';').value(0).toLongLong(&ok, 16);
          fLine.clear();
          if (!ok || n < 0) return TVerdict::Bad;
          // The running total of all chunks is checked. With maxBody 1 MiB, two chunks of size
          // 80000 hex (512 KiB each) pass, and one more chunk of size 1 is TooLarge.
          if (fBody + n > fLimits.maxBody) return TVerdict::TooLarge;
          fBody += n;
          fRemaining = qsizetype(n);
          fState = n == 0 ? TState::Trailer : TState::ChunkData;
        } else {  // trailer lines up to an empty one
          const bool end = fLine == "\r\n" || fLine == "\n";
          fLine.clear();
          if (end) {
            fState = TState::Head;
            done();
          }
        }
        break;
      }
      case TState::Body:
      case TState::ChunkData: {
        // Body and chunk bytes are skipped, not stored; fRemaining counts them down across calls.
        const qsizetype take = qMin(fRemaining, size - i);
        i += take;
        fRemaining -= take;
        if (fRemaining == 0) {
          if (fState == TState::Body) {
            fState = TState::Head;
            done();
          } else {
            fState = TState::ChunkDataEnd;
          }
        }
        break;
      }
      case TState::ChunkDataEnd:
        // The CR LF after a chunk's data.
        if (data[i] == '\n') fState = TState::ChunkSize;
        ++i;
        break;
    }
  }
  // This is RequestDone if any request ended in this call. requestsDone counts them all, which is
  // more than one when requests are pipelined.
  return last;
}

void TGuardedTcpServer::incomingConnection(qintptr descriptor) {
  auto* s = new QTcpSocket(this);
  if (!s->setSocketDescriptor(descriptor)) {
    delete s;
    return;
  }
  // One whole request is the most a connection ever holds.
  s->setReadBufferSize(fLimits.maxBody + fLimits.maxHead + 4096);
  auto framer = std::make_shared<TRequestFramer>(fLimits);
  auto* deadline = new QTimer(s);
  deadline->setSingleShot(true);
  deadline->setInterval(fLimits.requestTimeoutMs);
  connect(deadline, &QTimer::timeout, s, [s] { s->abort(); });
  // Connected before the HTTP server's own handler, so it sees the new bytes first.
  connect(s, &QTcpSocket::readyRead, s, [s, framer, deadline] {
    // peek leaves the bytes in the socket's buffer for the HTTP server to read.
    const QByteArray fresh = s->peek(s->bytesAvailable());
    int requests = 0;
    const TRequestFramer::TVerdict v = framer->Feed(fresh.constData(), fresh.size(), &requests);
    if (v == TRequestFramer::TVerdict::TooLarge || v == TRequestFramer::TVerdict::Bad) {
      deadline->stop();
      s->write(v == TRequestFramer::TVerdict::TooLarge ? kTooLarge : kBad);
      s->flush();
      s->abort();  // nothing more of this connection is read
      return;
    }
    // Only a completed request restarts the deadline, not partial progress, so a request that
    // trickles in over longer than the timeout is aborted.
    if (requests > 0) deadline->start();  // the next request has its own time
  });
  deadline->start();
  addPendingConnection(s);
}

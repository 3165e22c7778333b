/*
 * Decodes base64 after dropping every character outside the alphabet. The file variant filters
 * each 64 KiB read into a pending buffer and decodes whole groups of four as they gather, so
 * memory stays near one chunk.
 */
#include "desktop/service_link/rfbase64.h"

#include <QFile>

namespace {
bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

void Filter(const QByteArray& in, QByteArray& out) {
  for (char c : in)
    if (IsAlphabet(c)) out.append(c);
}
}  // namespace

QByteArray DecodeBase64Lenient(const QByteArray& text) {
  QByteArray clean;
  clean.reserve(text.size());
  Filter(text, clean);
  if (clean.size() % 4 == 1) clean.chop(1);  // a lone sextet carries no whole byte
  return QByteArray::fromBase64(clean);
}

bool DecodeBase64File(const QString& srcPath, const QString& dstPath) {
  QFile src(srcPath);
  if (!src.open(QIODevice::ReadOnly)) return false;
  QFile dst(dstPath);
  if (!dst.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray pending;
  for (;;) {
    const QByteArray chunk = src.read(64 * 1024);
    if (chunk.isEmpty()) break;
    Filter(chunk, pending);
    // Groups of four decode on their own, so decoding piecewise gives the same bytes as decoding
    // at once: with 10 characters pending, 8 are decoded and 2 wait for the next chunk.
    const qsizetype whole = pending.size() - pending.size() % 4;
    if (whole > 0) {
      if (dst.write(QByteArray::fromBase64(pending.left(whole))) < 0) return false;
      pending.remove(0, whole);
    }
  }
  if (pending.size() % 4 == 1) pending.chop(1);
  if (!pending.isEmpty() && dst.write(QByteArray::fromBase64(pending)) < 0) return false;
  // A full disk may only show when the last buffered bytes go out.
  return dst.flush() && dst.error() == QFileDevice::NoError;
}

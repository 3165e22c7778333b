#include "nvlib/nvbase64.h"

QString TNvBase64::encode64(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64Encoding));
}

namespace {

int SextetOf(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

}  // namespace

// Written out rather than left to QByteArray::fromBase64 because stray "="
// in the middle of the text must be skipped, not taken as the end.
QByteArray TNvBase64::decode64(const QString& text) {
  QByteArray out;
  out.reserve(text.size() * 3 / 4 + 3);
  quint32 acc = 0;
  int have = 0;
  for (QChar ch : text) {
    const int v = SextetOf(ch.unicode());
    if (v < 0) continue;
    acc = (acc << 6) | quint32(v);
    if (++have == 4) {
      out.append(char((acc >> 16) & 0xFF));
      out.append(char((acc >> 8) & 0xFF));
      out.append(char(acc & 0xFF));
      acc = 0;
      have = 0;
    }
  }
  if (have == 2) {
    out.append(char((acc >> 4) & 0xFF));
  } else if (have == 3) {
    out.append(char((acc >> 10) & 0xFF));
    out.append(char((acc >> 2) & 0xFF));
  }
  return out;
}

#include "platform/ansi.h"

namespace {
// 0x80..0x9F; the five holes of the code page map to the C1 controls of the
// same value, as Windows' code-page converter does, so bytes round-trip.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToAnsiChar(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return char(0x80 + i);
  return '?';
}
}  // namespace

QString FromAnsi(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const unsigned char c = static_cast<unsigned char>(b);
    out += QChar(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
  }
  return out;
}

QByteArray ToAnsi(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;  // one character outside the code page: one '?'
      out += '?';
      continue;
    }
    out += ToAnsiChar(c.unicode());
  }
  return out;
}

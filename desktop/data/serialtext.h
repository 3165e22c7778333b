#pragma once
// Serial numbers are keyed by their decimal text and ordered as text
// ("100" before "25"); comparing the numbers directly keeps that order
// without building strings.

#include <charconv>
#include <cstdint>
#include <cstring>

#include <QString>

inline constexpr uint64_t kSerialPow10[] = {1,       10,       100,       1000,       10000,         100000,
                                            1000000, 10000000, 100000000, 1000000000, 10000000000ULL};

// Decimal digits of v (below 10^10): from its bit width, which all but
// fixes them, and one look-up that settles the rest. A walk compares serials
// for every sample it lists.
inline int SerialDigits(uint64_t v) {
  const int width = 64 - __builtin_clzll(v | 1);
  const int t = (width * 1233) >> 12;  // 1233 / 4096 ~ log10(2)
  return t + (v >= kSerialPow10[t] ? 1 : 0);
}

// <0, 0, >0 like a text comparison of the two decimal texts.
inline int CompareSerialText(int32_t a, int32_t b) {
  if (a == b) return 0;
  if (a >= 0 && b >= 0) {
    uint64_t x = uint64_t(a), y = uint64_t(b);
    const int dx = SerialDigits(x), dy = SerialDigits(y);
    if (dx < dy) {
      x *= kSerialPow10[dy - dx];
      if (x == y) return -1;  // a's text is a prefix of b's
    } else if (dx > dy) {
      y *= kSerialPow10[dx - dy];
      if (x == y) return 1;
    }
    return x < y ? -1 : 1;
  }
  char ta[16], tb[16];
  auto ra = std::to_chars(ta, ta + 15, a);
  auto rb = std::to_chars(tb, tb + 15, b);
  *ra.ptr = 0;
  *rb.ptr = 0;
  return std::strcmp(ta, tb);
}

inline QString SerialText(int32_t serial) { return QString::number(serial); }

// The serial of a decimal key; false when the text is not one.
inline bool SerialFromText(const QString& text, int32_t& serial) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || QString::number(v) != text.trimmed()) return false;
  serial = v;
  return true;
}

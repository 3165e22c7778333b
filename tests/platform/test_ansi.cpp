/*
 * Checks that FromAnsi and ToAnsi convert between Windows code page bytes and QString in both
 * directions. It covers a table of known pairs, a round trip of all 256 byte values, and the
 * replacement of characters outside the code page with "?".
 */
#include <gtest/gtest.h>

#include "platform/ansi.h"

namespace {
TEST(Ansi, DecodesTheWindowsCodePage) {
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"plain", QStringLiteral("plain")},
      {"\x80", QString(QChar(0x20AC))},
      {"\xB0"
       "C",
       QStringLiteral("\u00B0C")},
      {"caf\xE9", QStringLiteral("caf\u00E9")},
      {"\x93quoted\x94", QStringLiteral("\u201Cquoted\u201D")},
      {"\x9F\xFF", QStringLiteral("\u0178\u00FF")},
      {QByteArray("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromAnsi(c.bytes), c.text);
    EXPECT_EQ(ToAnsi(c.text), c.bytes);
  }
}

TEST(Ansi, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all += char(b);
  EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
}

TEST(Ansi, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(ToAnsi(QStringLiteral("\u4E2D x \u0394")), QByteArray("? x ?"));
  // The emoji takes two QChars in a QString, yet it gives a single "?".
  EXPECT_EQ(ToAnsi(QString::fromUtf8("\xF0\x9F\x98\x80!")), QByteArray("?!"));  // one '?' per character
}
}  // namespace

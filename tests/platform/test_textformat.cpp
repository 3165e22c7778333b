/*
 * Checks the text formatting and float conversion functions against tables of inputs and exact
 * expected text. It also checks that the general float text, parsed back, lands within a relative
 * 1e-14 of the original. Each table runs in one loop that tags a failure with its input, so a new
 * case needs only a new row.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/textformat.h"

namespace {
// One row of the Format table: the format string, its arguments in order, and the exact text
// expected.
struct Case {
  const char* fmt;
  QVariantList args;
  const char* expected;
};

// Width never cuts, so "%3.1f" of 21.456 gives four characters. Precision on %d pads with zeros
// after the sign. "%1:s %0:s %s" gives "b a b" because an unindexed specifier continues after the
// last index used. %x of -1 prints the 32-bit pattern in capitals. A missing argument prints as
// nothing, and an unknown specifier or a trailing % stays literal.
TEST(Format, SpecifiersWidthsAndPrecision) {
  const Case cases[] = {
      {"%3.1f", {21.456}, "21.5"},
      {"%3.1f", {1.25}, "1.3"},    // halves round away from zero
      {"%3.1f", {21.45}, "21.5"},  // on the decimal form, not the binary one
      {"%3.1f", {-21.45}, "-21.5"},
      {"%.0f", {99.5}, "100"},
      {"%.3f", {0.0004}, "0.000"},
      {"%.3f", {0.0005}, "0.001"},
      {"%.2f", {1e20}, "100000000000000000000.00"},
      {"%4.2f", {3.14159}, "3.14"},
      {"%5.2f", {3.14159}, " 3.14"},
      {"%2.2d", {5}, "05"},
      {"%2.2d", {123}, "123"},
      {"%4.4d", {42}, "0042"},
      {"%4.4d", {-42}, "-0042"},
      {"%3.0f %%", {55.4}, " 55 %"},
      {"%0:d-%0:d", {7}, "7-7"},
      {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
      {"%-5d|", {42}, "42   |"},
      {"%5s|", {"ab"}, "   ab|"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%d items", {qint64(1234567890123)}, "1234567890123 items"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%u", {-1}, "4294967295"},
      {"%f", {2.0}, "2.00"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%e", {1.5}, "1.50000000000000E+000"},
      {"%g", {0.1}, "0.1"},
      {"%*d", {4, 7}, "   7"},
      {"%s and %s", {"one"}, "one and "},
      {"100%", {}, "100%"},
      {"%q stays", {1}, "%q stays"},
      {"%3.1f", {-0.04}, "0.0"},
      {"%S %D", {"x", 3}, "x 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(QString::fromLatin1(c.fmt), c.args).toStdString(), c.expected) << c.fmt;
}

// Up to fifteen significant digits, so 0.1 + 0.2 prints "0.3". Magnitudes from 1E15 up and below
// 0.0001 switch to exponent form, and negative zero prints "0".
TEST(FloatToStr, ShortestUpToFifteenDigits) {
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {21.45, "21.45"},
      {-0.0, "0"},
      {100, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v).toStdString(), c.text) << c.v;
}

// Point or comma may be the decimal mark, but grouping, infinity, NaN, overflow, trailing text and
// hex are refused. v starts at -99 so an unset result cannot pass by accident, and StrToFloatDef
// must give its default -7 on each refusal.
TEST(StrToFloat, AcceptsPointOrCommaRejectsJunk) {
  const struct {
    const char* text;
    bool ok;
    double v;
  } cases[] = {
      {"1.5", true, 1.5},     {"1,5", true, 1.5},    {" -2.25 ", true, -2.25}, {"+3", true, 3},   {"1e3", true, 1000},
      {"2,5E-1", true, 0.25}, {".5", true, 0.5},     {"5.", true, 5},          {"", false, 0},    {"abc", false, 0},
      {"1.2.3", false, 0},    {"1,000.5", false, 0}, {"inf", false, 0},        {"nan", false, 0}, {"1e999", false, 0},
      {"12abc", false, 0},    {"0x10", false, 0},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(TryStrToFloat(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef(QString::fromLatin1(c.text), -7), c.ok ? c.v : -7) << c.text;
  }
}

// The tolerance is relative because fifteen digits cannot hold every double: 1.0 / 7 reads back as
// 0.142857142857143, about 1e-16 off.
TEST(FloatText, RoundTripsThroughTheGeneralForm) {
  for (double v : {21.7, -40.0, 99.99, 1.0 / 7, 6.02214076e23, 1e-10}) {
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << v;
    EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << v;
  }
}
}  // namespace

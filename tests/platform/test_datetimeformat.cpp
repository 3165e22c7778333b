/*
 * Checks FormatDateTime against one fixed moment per test: specifiers ignore letter case, m right
 * after an hour means minutes and otherwise month, quoted text is copied as it stands, and an
 * AM/PM marker switches hours to the 12-hour clock.
 */
#include <gtest/gtest.h>

#include "platform/datetimeformat.h"

namespace {
struct FormatCase {
  const char* pattern;
  const char* expected;
};

TEST(FormatDateTime, SuitePatterns) {
  // A leap day at 07:05:09.042 has single-digit hours, minutes and seconds, so zero padding shows
  // in every field.
  const TDateTime t = EncodeDateTime(2008, 2, 29, 7, 5, 9, 42);
  const FormatCase cases[] = {
      {"yyyy-mmm-dd", "2008-Feb-29"},
      {"yyyy-mmm-dd_hh", "2008-Feb-29_07"},
      {"YYYY-MM", "2008-02"},
      {"yyyymmddhhnn", "200802290705"},
      {"yyyy-MMM-dd hh:mm", "2008-Feb-29 07:05"},
      {"dd-mmm hh:mm", "29-Feb 07:05"},
      {"dd-mmm-yyyy", "29-Feb-2008"},
      {"hh:mm -- MMM dd, YYYY", "07:05 -- Feb 29, 2008"},
      {"MMM dd, YYYY", "Feb 29, 2008"},
      {"yyyy-mmm-dd hh:nn", "2008-Feb-29 07:05"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), t).toStdString(), c.expected) << c.pattern;
}

TEST(FormatDateTime, OtherSpecifiersAndLiterals) {
  // 3 February 2008 is a Sunday, and 19:05 shows the 12-hour forms: 19 becomes 7 pm.
  const TDateTime t = EncodeDateTime(2008, 2, 3, 19, 5, 9, 42);
  const FormatCase cases[] = {
      {"d/m/yy", "3/2/08"},
      {"mmmm dddd ddd", "February Sunday Sun"},
      {"h:n:s.z", "19:5:9.42"},
      {"hh:nn:ss.zzz", "19:05:09.042"},
      {"h:mm am/pm", "7:05 pm"},
      {"hh AM/PM", "07 PM"},
      {"h a/p", "7 p"},
      {"'yyyy' \"mm\" yyyy", "yyyy mm 2008"},
      {"hh'h'mm", "19h05"},  // the literal does not end the hour: mm is still minutes
      {"mm", "02"},
      {"[dd]", "[03]"},
      {"'unterminated", "unterminated"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.pattern), t).toStdString(), c.expected) << c.pattern;
  // The midnight hour reads as 12 on the 12-hour clock, not 0.
  EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0)), "12 am");
}

TEST(FormatDateTime, MonthNames) {
  EXPECT_EQ(ShortMonthName(1), "Jan");
  EXPECT_EQ(ShortMonthName(3), "Mar");
  EXPECT_EQ(ShortMonthName(12), "Dec");
  EXPECT_EQ(LongMonthName(9), "September");
  // Month numbers outside 1 to 12 give an empty name.
  EXPECT_EQ(ShortMonthName(0), "");
  EXPECT_EQ(LongMonthName(13), "");
}
}  // namespace

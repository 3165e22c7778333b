/*
 * Checks the date helpers against tables of known dates: mail-style date text, the length of
 * months and years, the fields of a day number, and the two-way mapping between a day of the year
 * and its month, day, month name and first weekday. Most tests loop over a case table and stream
 * the inputs into each failure message, so a failing row names itself. Invalid inputs are checked
 * too: -1 days for a bad month, month 13 and weekday 0 past the year's end, and false with cleared
 * outputs for impossible days of the year.
 */
#include "nvlib/nvdateutils.h"

#include <gtest/gtest.h>

namespace {

// Every expected string ends in "EDT", for winter and summer dates alike, so the zone text is
// fixed rather than worked out from the date.
TEST(NvDateUtils, FormatMailDate) {
  const struct {
    TDateTime t;
    const char* text;
  } cases[] = {
      {EncodeDate(1900, 1, 1), "Mon, 01 Jan 1900 00:00:00 EDT"},
      {EncodeDateTime(2008, 2, 29, 7, 5, 9, 0), "Fri, 29 Feb 2008 07:05:09 EDT"},
      {EncodeDateTime(2009, 12, 27, 23, 59, 59, 0), "Sun, 27 Dec 2009 23:59:59 EDT"},
      {EncodeDateTime(2024, 6, 15, 12, 0, 0, 0), "Sat, 15 Jun 2024 12:00:00 EDT"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMailDate(c.t), QString::fromLatin1(c.text));
}

// 2000 is a leap year and 1900 is not, so the century rule is covered. Month numbers outside 1 to
// 12, including 0 and negative ones, give -1 rather than wrapping into another year.
TEST(NvDateUtils, DaysInMonthAndYear) {
  const struct {
    int y, m, days;
  } cases[] = {{2000, 2, 29},  {1900, 2, 28}, {2008, 2, 29},  {2009, 2, 28}, {2009, 4, 30}, {2009, 11, 30},
               {2009, 12, 31}, {2009, 1, 31}, {2009, 13, -1}, {2009, 0, -1}, {2009, -3, -1}};
  for (const auto& c : cases) EXPECT_EQ(DaysInMonthOf(c.y, c.m), c.days) << c.y << "-" << c.m;
  EXPECT_EQ(DaysInYear(2000), 366);
  EXPECT_EQ(DaysInYear(1900), 365);
  EXPECT_EQ(DaysInYear(2008), 366);
}

TEST(NvDateUtils, FieldsOfADate) {
  const TDateTime t = EncodeDateTime(2008, 12, 31, 18, 0, 0, 0);
  EXPECT_EQ(DayOfMonth(t), 31);
  EXPECT_EQ(YearOfDate(t), 2008);
  // 2008 is a leap year, so 31 December is day 366. The 18:00 time does not push the result on to
  // another day.
  EXPECT_EQ(DayOfYear(t), 366);
  EXPECT_EQ(DayOfYear(EncodeDate(2009, 1, 1)), 1);
  // In 2009 January has 31 days and February 28, so 31 + 28 = 59 and 1 March is day 60.
  EXPECT_EQ(DayOfYear(EncodeDate(2009, 3, 1)), 60);
  // Before 1899-12-30 the day part counts back and the time forward: noon
  // of 29 December 1899 is -1.5, still the 363rd day (not the 362nd).
  EXPECT_EQ(DayOfYear(EncodeDateTime(1899, 12, 29, 12, 0, 0, 0)), 363);
  // Late on a day before 1899-12-30 the value's fraction still belongs to that same day, so 23:00
  // on 1 January 1899 is day 1, not day 2.
  EXPECT_EQ(DayOfYear(EncodeDateTime(1899, 1, 1, 23, 0, 0, 0)), 1);
}

// Weekdays run from 1 for Sunday to 7 for Saturday: a Thursday gives 5 and a Tuesday gives 3. Day
// 366 of a common year falls past December, so the month comes back as 13 and the weekday as 0.
TEST(NvDateUtils, MonthOfDayOfYearAndFirstWeekday) {
  const struct {
    int y, doy, month, firstWeekday;
  } cases[] = {
      {2009, 1, 1, 5},                       // 1 Jan 2009 was a Thursday
      {2009, 31, 1, 5},   {2009, 32, 2, 1},  // 1 Feb 2009: Sunday
      {2009, 59, 2, 1},   {2009, 60, 3, 1},  // 1 Mar 2009: Sunday
      {2008, 60, 2, 6},                      // 29 Feb 2008 lies in February (1 Feb: Friday)
      {2009, 365, 12, 3},                    // 1 Dec 2009: Tuesday
      {2009, 366, 13, 0}, {2008, 366, 12, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "/" << c.doy);
    EXPECT_EQ(MonthOfDayOfYear(c.y, c.doy), c.month);
    EXPECT_EQ(FirstWeekdayOfMonth(c.y, c.doy), c.firstWeekday);
  }
  // Day 0 lies in no month, so no weekday is found.
  EXPECT_EQ(FirstWeekdayOfMonth(2009, 0), 0);
}

// The leap flag shifts every day from 60 on by one. Day 60 is 1 March in a common year but 29
// February in a leap year, and day 335 is 1 December against 30 November.
TEST(NvDateUtils, DayOfYearToMonthDayAndText) {
  const struct {
    int doy;
    bool leap;
    int month, day;
    const char* monthName;
  } cases[] = {
      {1, false, 1, 1, "January"},     {31, false, 1, 31, "January"},    {32, false, 2, 1, "February"},
      {59, false, 2, 28, "February"},  {60, false, 3, 1, "March"},       {60, true, 2, 29, "February"},
      {61, true, 3, 1, "March"},       {91, false, 4, 1, "April"},       {335, false, 12, 1, "December"},
      {335, true, 11, 30, "November"}, {365, false, 12, 31, "December"}, {366, true, 12, 31, "December"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.doy << (c.leap ? " leap" : ""));
    // The outputs start at -1, so a pass proves the function wrote them.
    int m = -1, d = -1;
    EXPECT_TRUE(DayOfYearToMonthDay(c.doy, c.leap, m, d));
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
    QString name, day;
    EXPECT_TRUE(DayOfYearToMonthText(c.doy, c.leap, name, day));
    EXPECT_EQ(name, QString::fromLatin1(c.monthName));
    EXPECT_EQ(day, QString::number(c.day));
  }
  // The failing inputs are day 0, day 366 of a common year, day 367 of a leap year and a negative
  // day. Each must report false and reset the month to 0.
  for (auto [doy, leap] : {std::pair{0, false}, {366, false}, {367, true}, {-5, true}}) {
    int m = -1, d = -1;
    EXPECT_FALSE(DayOfYearToMonthDay(doy, leap, m, d));
    EXPECT_EQ(m, 0);
    // The texts are pre-filled so the check can prove they are cleared on failure.
    QString name = "x", day = "y";
    EXPECT_FALSE(DayOfYearToMonthText(doy, leap, name, day));
    EXPECT_TRUE(name.isEmpty() && day.isEmpty());
  }
}

}  // namespace

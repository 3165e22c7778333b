/*
 * Checks day numbers: doubles whose whole part counts days from 1899-12-30 and whose fraction is
 * the time of day, with their encoders and decoders, rejection of invalid input, weekday numbering
 * and conversion to and from QDateTime and Unix seconds.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/daynumber.h"

namespace {
struct DateCase {
  int y, m, d;
  double day;
};

TEST(DayNumber, EncodeAndDecodeKnownDates) {
  // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and earlier days are negative; the table reaches
  // the first and last accepted years, 1 and 9999.
  const DateCase cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 1, 1, 2},         {1899, 12, 29, -1}, {1970, 1, 1, 25569},
      {2000, 1, 1, 36526}, {2008, 2, 29, 39507}, {9999, 12, 31, 2958465}, {1, 1, 1, -693593},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.day);
    int y, m, d;
    DecodeDate(c.day, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DayNumber, InvalidDatesEncodeToZero) {
  const int bad[][3] = {{2007, 2, 29}, {1900, 2, 29}, {2008, 13, 1}, {2008, 0, 1},
                        {2008, 4, 31}, {0, 1, 1},     {10000, 1, 1}};
  for (const auto& b : bad) {
    // t starts at a marker value to show that a failed TryEncodeDate leaves its output untouched,
    // while EncodeDate reports the same failures as 0.
    TDateTime t = 123;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], t)) << b[0] << "-" << b[1] << "-" << b[2];
    EXPECT_EQ(t, 123);
    EXPECT_EQ(EncodeDate(b[0], b[1], b[2]), 0);
  }
  EXPECT_TRUE(IsLeapYear(2000));
  // 1900 is divisible by 100 but not by 400, so it is not a leap year; that is why 1900-02-29 is
  // among the invalid dates.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_EQ(DaysInAMonth(2008, 2), 29);
  EXPECT_EQ(DaysInAMonth(2009, 2), 28);
  EXPECT_EQ(DaysInAMonth(2009, 13), 0);
}

TEST(DayNumber, TimeRoundTripsAndRoundsToTheMillisecond) {
  const int times[][4] = {{0, 0, 0, 0}, {12, 0, 0, 0}, {23, 59, 59, 999}, {6, 7, 8, 9}, {13, 45, 0, 500}};
  for (const auto& tm : times) {
    // Exact equality after decoding shows the fraction keeps every millisecond, including 999.
    const TDateTime t = EncodeDateTime(2010, 3, 4, tm[0], tm[1], tm[2], tm[3]);
    int y, mo, d, h, n, s, ms;
    DecodeDateTime(t, y, mo, d, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, n, s, ms}), (std::vector<int>{2010, 3, 4, tm[0], tm[1], tm[2], tm[3]}));
  }
  // A value a hair below midnight must not decode as 23:59:59.1000 or as
  // the previous day's 24:00.
  int y, mo, d, h, n, s, ms;
  // 39507 is 2008-02-29 and the fraction is a rounding step short of 1.0; the decoder rounds to
  // whole milliseconds and carries into the next day, giving 2008-03-01 00:00.
  DecodeDateTime(39507.99999999999, y, mo, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, mo, d, h, n, s, ms}), (std::vector<int>{2008, 3, 1, 0, 0, 0, 0}));
  // Before the epoch the fraction still counts forward from midnight.
  const TDateTime before = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
  // Day -1 with a quarter day gives -1.25, not -0.75: the fraction is taken as a positive distance
  // from that day's midnight, and decoding reads 0.25 back as 06:00.
  EXPECT_DOUBLE_EQ(before, -1.25);
  DecodeDateTime(before, y, mo, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, mo, d, h}), (std::vector<int>{1899, 12, 29, 6}));
  // 24:00 is not a valid time, so it encodes as 0.
  EXPECT_EQ(EncodeTime(24, 0, 0, 0), 0);
}

TEST(DayNumber, NonsenseValuesDecodeAsDayZero) {
  for (double bad :
       {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    int y, mo, d, h, n, s, ms;
    DecodeDateTime(bad, y, mo, d, h, n, s, ms);
    // Huge, infinite or NaN values decode as day 0, midnight of 1899-12-30.
    EXPECT_EQ((std::vector<int>{y, mo, d, h, n, s, ms}), (std::vector<int>{1899, 12, 30, 0, 0, 0, 0})) << bad;
  }
}

TEST(DayNumber, DayOfTheWeekStartsOnSunday) {
  // The numbering runs from 1 for Sunday to 7 for Saturday.
  EXPECT_EQ(DayOfTheWeek(0), 7);                        // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2008, 2, 24)), 1);  // Sunday
  // A time-of-day fraction does not change the weekday.
  EXPECT_EQ(DayOfTheWeek(EncodeDate(2008, 2, 25) + 0.9), 2);
  // 1899-12-24 is day -6, a Sunday, so negative days follow the same cycle.
  EXPECT_EQ(DayOfTheWeek(EncodeDate(1899, 12, 24)), 1);
}

TEST(DayNumber, ConvertsToQtAndUnixTime) {
  const TDateTime t = EncodeDateTime(2008, 2, 29, 13, 14, 15, 16);
  const QDateTime q = QDateTimeFromDayNumber(t);
  EXPECT_EQ(q.date(), QDate(2008, 2, 29));
  EXPECT_EQ(q.time(), QTime(13, 14, 15, 16));
  EXPECT_DOUBLE_EQ(DayNumberFromQDateTime(q), t);
  // A UTC QDateTime with the same fields gives the same day number, so its time spec does not
  // shift the result.
  EXPECT_DOUBLE_EQ(DayNumberFromQDateTime(QDateTime(QDate(2008, 2, 29), QTime(13, 14, 15, 16), Qt::UTC)), t);
  // An invalid QDateTime converts to 0.
  EXPECT_EQ(DayNumberFromQDateTime(QDateTime()), 0);

  // 25569 is 1970-01-01, so it is 0 Unix seconds, and 86400 seconds add one whole day.
  EXPECT_EQ(DateTimeToUnix(25569), 0);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2001, 9, 9, 1, 46, 40, 0)), 1000000000);
  EXPECT_DOUBLE_EQ(UnixToDateTime(86400 * 2), 25571.0);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1234567890)), 1234567890);

  // Now must fall within the day that Date returns; the 1e-6 margin allows for rounding at the
  // day's end.
  const TDateTime now = Now();
  EXPECT_GE(now, Date());
  EXPECT_LT(now, Date() + 1.0 + 1e-6);
}
}  // namespace

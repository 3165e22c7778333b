/*
 * Tests the time helpers that work on TDateTime day numbers, where the whole part is the day and
 * the fraction is the time of day. StripSeconds drops seconds and milliseconds. MinutesToDateTime
 * adds a count of minutes to a base time whose seconds have been stripped. ReplaceHour and
 * ReplaceMinute change one field and ignore values out of range. Results are compared within half
 * a millisecond, expressed in days.
 */
#include "nvlib/nvutils.h"

#include <gtest/gtest.h>

namespace {

// Compares at millisecond resolution, as the day numbers are stored.
#define EXPECT_SAME_TIME(a, b) EXPECT_NEAR((a), (b), 0.5 / 86400000.0)

// Seconds are cut off, not rounded: 13:45:59.999 becomes 13:45, not 13:46.
TEST(NvUtilsDates, StripSecondsKeepsDateHourMinute) {
  const struct {
    TDateTime in, out;
  } cases[] = {
      {EncodeDateTime(2008, 2, 29, 13, 45, 59, 999), EncodeDateTime(2008, 2, 29, 13, 45, 0, 0)},
      {EncodeDateTime(2008, 2, 29, 0, 0, 1, 0), EncodeDate(2008, 2, 29)},
      {EncodeDateTime(2009, 12, 31, 23, 59, 30, 500), EncodeDateTime(2009, 12, 31, 23, 59, 0, 0)},
      {EncodeDate(2010, 6, 1), EncodeDate(2010, 6, 1)},
  };
  for (const auto& c : cases) EXPECT_SAME_TIME(StripSeconds(c.in), c.out);
}

// Minutes carry into whole days: 1440 is one day, so 3 × 1440 + 5 = 4325 minutes from 14 March
// lands on 17 March at 00:05. A count of -60 goes back into the previous day.
TEST(NvUtilsDates, MinutesToDateTime) {
  const TDateTime base = EncodeDate(2009, 3, 14);
  const struct {
    int minutes;
    TDateTime out;
  } cases[] = {
      {0, base},
      {61, EncodeDateTime(2009, 3, 14, 1, 1, 0, 0)},
      {1439, EncodeDateTime(2009, 3, 14, 23, 59, 0, 0)},
      {1440, EncodeDate(2009, 3, 15)},
      {1500, EncodeDateTime(2009, 3, 15, 1, 0, 0, 0)},
      {3 * 1440 + 5, EncodeDateTime(2009, 3, 17, 0, 5, 0, 0)},
      {-60, EncodeDateTime(2009, 3, 13, 23, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    EXPECT_SAME_TIME(MinutesToDateTime(c.minutes, base), c.out);
  }
  // The base's own seconds are stripped too.
  EXPECT_SAME_TIME(MinutesToDateTime(1, EncodeDateTime(2009, 3, 14, 10, 0, 42, 7)),
                   EncodeDateTime(2009, 3, 14, 10, 1, 0, 0));
}

// Seconds and milliseconds survive the replacement. Hour 24 and minute -1 are out of range and
// leave the time unchanged.
TEST(NvUtilsDates, ReplaceHourAndMinuteTouchOnlyTheirField) {
  const TDateTime t = EncodeDateTime(2008, 2, 29, 13, 45, 30, 250);
  EXPECT_SAME_TIME(ReplaceHour(0, t), EncodeDateTime(2008, 2, 29, 0, 45, 30, 250));
  EXPECT_SAME_TIME(ReplaceHour(23, t), EncodeDateTime(2008, 2, 29, 23, 45, 30, 250));
  EXPECT_SAME_TIME(ReplaceMinute(0, t), EncodeDateTime(2008, 2, 29, 13, 0, 30, 250));
  EXPECT_SAME_TIME(ReplaceMinute(59, t), EncodeDateTime(2008, 2, 29, 13, 59, 30, 250));
  // Out of range: unchanged rather than rolled into another day.
  EXPECT_SAME_TIME(ReplaceHour(24, t), t);
  EXPECT_SAME_TIME(ReplaceMinute(-1, t), t);
}

}  // namespace

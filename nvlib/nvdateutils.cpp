/*
 * Converts between day numbers, calendar fields and day-of-year counts, and builds a mail-style
 * date line. The date functions decode the value through DecodeDate and DecodeTime. The
 * day-of-year conversions work from the fixed month-end table, adding one day from February on in
 * a leap year.
 */
#include "nvlib/nvdateutils.h"

#include "platform/textformat.h"

#include <QVariantList>
#include <cmath>

namespace {

// Three letters per weekday, starting with Monday, indexed by three times the weekday number.
const char kWeekDays[] = "MonTueWedThuFriSatSun";
const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Last day of the year of each month, in a common year.
constexpr int kMonthEnds[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

}  // namespace

QString FormatMailDate(TDateTime value) {
  int y, m, d, h, n, s, ms;
  DecodeDate(value, y, m, d);
  DecodeTime(value, h, n, s, ms);
  // Day 2 gives index 0, which is Mon. Day 0 gives (0 - 2) % 7 = -2, which becomes 5, Sat. The
  // correction is needed because % keeps the sign of a negative day.
  long long wd = (static_cast<long long>(std::floor(value)) - 2) % 7;
  if (wd < 0) wd += 7;
  const QString weekday = QString::fromLatin1(kWeekDays + wd * 3, 3);
  // A month outside 1..12 leaves the month text empty rather than reading past the table.
  const QString month = (m >= 1 && m <= 12) ? QString::fromLatin1(kMonths + (m - 1) * 3, 3) : QString();
  return weekday + QStringLiteral(", ") +
         Format(QStringLiteral("%2.2d %s %4.4d %2.2d:%2.2d:%2.2d"), QVariantList{d, month, y, h, n, s}) +
         QStringLiteral(" EDT");
}

int DaysInMonthOf(int year, int month) {
  switch (month) {
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    default:
      return -1;
  }
}

int DayOfMonth(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return d;
}

int YearOfDate(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return y;
}

int DaysInYear(int year) { return IsLeapYear(year) ? 366 : 365; }

int DayOfYear(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  // From the decoded date, so the day is the one DecodeDate gives (before
  // 1899-12-30 the time of day does not count backwards).
  return int(EncodeDate(y, m, d) - EncodeDate(y, 1, 1)) + 1;
}

int MonthOfDayOfYear(int year, int dayOfYear) {
  int month = 1;
  int sum = DaysInMonthOf(year, month);
  // Example: day 32 starts with sum 31, moves to February, whose end (59 or 60) reaches 32, so the
  // result is 2. Past the year's end, the loop stops at 13 without adding any more days.
  while (sum < dayOfYear && month <= 12) {
    ++month;
    if (month <= 12) sum += DaysInMonthOf(year, month);
  }
  return month;
}

int FirstWeekdayOfMonth(int year, int dayOfYear) {
  // The range check keeps MonthOfDayOfYear from returning 13, so EncodeDate only ever gets months
  // 1..12.
  if (dayOfYear < 1 || dayOfYear > DaysInYear(year)) return 0;
  return DayOfTheWeek(EncodeDate(year, MonthOfDayOfYear(year, dayOfYear), 1));
}

bool DayOfYearToMonthDay(int dayOfYear, bool leap, int& month, int& day) {
  month = 0;
  day = 0;
  const int yearLength = leap ? 366 : 365;
  if (dayOfYear < 1 || dayOfYear > yearLength) return false;
  int previousEnd = 0;
  for (int i = 0; i < 12; ++i) {
    // Example: day 60 in a leap year meets February's end of 59 + 1 = 60, giving month 2, day 60 -
    // 31 = 29. In a common year the same day gives March 1.
    const int end = kMonthEnds[i] + ((leap && i >= 1) ? 1 : 0);
    if (dayOfYear <= end) {
      month = i + 1;
      day = dayOfYear - previousEnd;
      return true;
    }
    previousEnd = end;
  }
  return false;
}

bool DayOfYearToMonthText(int dayOfYear, bool leap, QString& month, QString& day) {
  int m, d;
  if (!DayOfYearToMonthDay(dayOfYear, leap, m, d)) {
    month.clear();
    day.clear();
    return false;
  }
  // After a successful conversion m is in 1..12, so the index stays inside the name table.
  month = QString::fromLatin1(kLongMonths[m - 1]);
  day = QString::number(d);
  return true;
}

#pragma once
// Calendar helpers and the mail-style date text.

#include "platform/daynumber.h"

#include <QString>

// "Mon, 01 Jan 1900 00:00:00 EDT": the fields of the value as given; the zone
// text is always " EDT".
QString FormatMailDate(TDateTime value);

// 28/29 for February, 30 or 31 otherwise; -1 for a month outside 1..12.
int DaysInMonthOf(int year, int month);
int DayOfMonth(TDateTime date);
int YearOfDate(TDateTime date);
int DaysInYear(int year);
// 1 for 1 January.
int DayOfYear(TDateTime date);
// Month (1..12) holding that day of the year; 13 beyond the year's end.
int MonthOfDayOfYear(int year, int dayOfYear);
// Weekday (1 = Sunday ... 7 = Saturday) of the first day of the month that
// holds the day of the year; 0 when the day lies outside the year.
int FirstWeekdayOfMonth(int year, int dayOfYear);
// Month and day of a day of the year; false (and 0, 0) when the day lies
// outside 1..365 (366 in a leap year).
bool DayOfYearToMonthDay(int dayOfYear, bool leap, int& month, int& day);
// Full English month name and the day as decimal text; false (and empty
// texts) outside the year.
bool DayOfYearToMonthText(int dayOfYear, bool leap, QString& month, QString& day);

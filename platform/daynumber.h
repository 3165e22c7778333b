#pragma once
// Day numbers: days since 1899-12-30, the time of day as the fraction.
#include <QDateTime>

using TDateTime = double;

bool TryEncodeDate(int y, int m, int d, TDateTime& out);
TDateTime EncodeDate(int y, int m, int d);  // invalid date -> 0
bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out);
TDateTime EncodeTime(int h, int n, int s, int ms);  // invalid time -> 0
TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms);

// Both decoders round the whole value to the millisecond first, so a value a
// hair below midnight decodes consistently as the next day at 00:00:00.000.
void DecodeDate(TDateTime t, int& y, int& m, int& d);
void DecodeTime(TDateTime t, int& h, int& n, int& s, int& ms);
void DecodeDateTime(TDateTime t, int& y, int& m, int& d, int& h, int& n, int& s, int& ms);

int DayOfTheWeek(TDateTime t);  // 1 = Sunday ... 7 = Saturday
bool IsLeapYear(int y);
int DaysInAMonth(int y, int m);  // 0 for an invalid month

TDateTime Now();   // local time
TDateTime Date();  // local date, no time part

// Uses the date and time fields as the QDateTime shows them (its own time spec).
TDateTime DayNumberFromQDateTime(const QDateTime& dt);
QDateTime QDateTimeFromDayNumber(TDateTime t);  // local time

qint64 DateTimeToUnix(TDateTime t);
TDateTime UnixToDateTime(qint64 secs);

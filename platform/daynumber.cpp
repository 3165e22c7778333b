/*
 * Converts between day numbers and calendar fields, using Qt's QDate counted from the 1899-12-30
 * epoch. Encoding validates each field, builds whole days with QDate::daysTo, and adds the time as
 * a fraction of a day. Decoding and the weekday lookup go through Split first, so all of them use
 * one millisecond-rounded split into days and time of day. The QDateTime and Unix conversions are
 * built on these same routines.
 */
#include "platform/daynumber.h"

#include <cmath>

namespace {
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kUnixEpochDay = 25569;  // 1970-01-01
const QDate kEpoch(1899, 12, 30);

// Whole value rounded to the millisecond: days (toward zero) and milliseconds
// into the day, the way Windows' date routines split a day number. Values no
// calendar holds (garbage read from a damaged file) decode as day 0.
void Split(TDateTime t, qint64& days, qint64& msOfDay) {
  // The bound also keeps the product below the qint64 range: 1e8 days times 86400000 ms is about
  // 8.6e15.
  if (!std::isfinite(t) || std::fabs(t) > 1e8) {
    days = 0;
    msOfDay = 0;
    return;
  }
  const qint64 total = std::llround(t * double(kMsPerDay));
  // Integer division truncates toward zero. For example, -1.25 gives a total of -108000000 ms, so
  // days is -1 and msOfDay is 21600000 (06:00). This matches how EncodeDateTime builds values
  // before the epoch.
  days = total / kMsPerDay;
  msOfDay = std::llabs(total) % kMsPerDay;
}
}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0) && (y % 100 != 0 || y % 400 == 0); }

int DaysInAMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  // Upper bound of the day comes from DaysInAMonth, so 2023-02-29 is rejected while 2024-02-29 is
  // accepted.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInAMonth(y, m)) return false;
  out = double(kEpoch.daysTo(QDate(y, m, d)));
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime t = 0;
  return TryEncodeDate(y, m, d, t) ? t : 0;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // Stays within int: the largest value, 23:59:59.999, is 86399999 ms.
  out = double(((h * 60 + n) * 60 + s) * 1000 + ms) / double(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime t = 0;
  return TryEncodeTime(h, n, s, ms, t) ? t : 0;
}

TDateTime EncodeDateTime(int y, int m, int d, int h, int n, int s, int ms) {
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, n, s, ms, time)) return 0;
  // Before the epoch the fraction still counts forward from midnight: the
  // sign applies to the day part only.
  return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime t, int& y, int& m, int& d) {
  qint64 days = 0, ms = 0;
  Split(t, days, ms);
  const QDate date = kEpoch.addDays(days);
  y = date.year();
  m = date.month();
  d = date.day();
}

void DecodeTime(TDateTime t, int& h, int& n, int& s, int& ms) {
  qint64 days = 0, msOfDay = 0;
  Split(t, days, msOfDay);
  ms = int(msOfDay % 1000);
  s = int(msOfDay / 1000 % 60);
  n = int(msOfDay / 60000 % 60);
  h = int(msOfDay / 3600000);
}

void DecodeDateTime(TDateTime t, int& y, int& m, int& d, int& h, int& n, int& s, int& ms) {
  DecodeDate(t, y, m, d);
  DecodeTime(t, h, n, s, ms);
}

int DayOfTheWeek(TDateTime t) {
  qint64 days = 0, ms = 0;
  Split(t, days, ms);
  // QDate counts Monday = 1 ... Sunday = 7.
  return kEpoch.addDays(days).dayOfWeek() % 7 + 1;
}

TDateTime DayNumberFromQDateTime(const QDateTime& dt) {
  if (!dt.isValid()) return 0;
  const QDate d = dt.date();
  const QTime tm = dt.time();
  return EncodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(), tm.msec());
}

QDateTime QDateTimeFromDayNumber(TDateTime t) {
  qint64 days = 0, msOfDay = 0;
  Split(t, days, msOfDay);
  return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msOfDay)));
}

TDateTime Now() { return DayNumberFromQDateTime(QDateTime::currentDateTime()); }

TDateTime Date() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

// Subtracting 25569 days moves the origin to the Unix epoch before scaling days to seconds.
qint64 DateTimeToUnix(TDateTime t) { return std::llround((t - double(kUnixEpochDay)) * 86400.0); }

TDateTime UnixToDateTime(qint64 secs) { return double(kUnixEpochDay) + double(secs) / 86400.0; }

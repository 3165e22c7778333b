#pragma once
// Accumulators of the monthly statistics: one TRFDataStats per series of
// values, one TRfDataSection per sensor channel holding the month total
// (day 0) and one accumulator per day of the month (1..31).
// All arithmetic is in long double, the 80-bit extended type on this target.

#include <QString>
#include <array>

class TRFDataStats {
 public:
  long double Sum = 0;
  long double SumOfSquares = 0;
  qint32 Count = 0;
  // Start values are +-(2^31 - 1), not the first value or infinity.
  long double High = -2147483647.0L;
  long double Low = 2147483647.0L;
  // Readings out of their sensor's range: no value, counted for reviewers.
  qint32 OutOfRange = 0;

  // In line: a month's walk adds tens of millions of values.
  void AddValue(long double x) {
    Sum += x;
    SumOfSquares += x * x;
    Count += 1;
    if (High < x) High = x;
    if (Low > x) Low = x;
  }
  // The same as AddValue of each in turn.
  void AddValues(const long double* x, int count);
  long double Average() const;
  long double StdDev() const;  // population standard deviation
  // 0 empty, 1 count, 2 high, 3 low, 4 average, 5 standard deviation.
  QString FormatValue(quint8 selector) const;
};

class TRfDataSection {
 public:
  static constexpr int kDays = 32;  // "0" is the month, "1".."31" the days

  TRfDataSection();
  QString Title;
  // Adds to the day's accumulator when day is 1..31, and always to the month.
  void AddValue(int day, long double x) {
    if (day != fPendingDay || fPendingCount == kPending) Flush();
    fPendingDay = day;
    fPending[size_t(fPendingCount++)] = x;
  }
  // Counts a reading out of range, as AddValue adds a value.
  void AddOutOfRange(int day) {
    if (day >= 1 && day < kDays) ++fDays[size_t(day)].OutOfRange;
    ++fDays[0].OutOfRange;
  }
  // Null for a day outside 0..31.
  const TRFDataStats* Day(int day) const;

 private:
  // A walk adds to hundreds of sections in turn, each a few kilobytes of
  // accumulators apart. Values wait here, a run of one day's, and go in
  // together: in the same order, so the sums are the same to the last bit.
  static constexpr int kPending = 64;
  void Flush() const;

  mutable std::array<TRFDataStats, kDays> fDays;
  mutable std::array<long double, kPending> fPending;
  mutable int fPendingCount = 0;
  mutable int fPendingDay = 0;
};

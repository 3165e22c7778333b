/*
 * Computes the monthly statistics: average and population standard deviation from running sums,
 * text for a selected statistic, and runs of values added together. A section buffers one day's
 * values and flushes them into that day's accumulator and the month's before Day answers, so
 * readers always see every value added.
 */
#include "desktop/reports/rfdatastats.h"

#include <cmath>

long double TRFDataStats::Average() const { return Count <= 0 ? 0.0L : Sum / Count; }

long double TRFDataStats::StdDev() const {
  if (Count <= 0) return 0.0L;
  const long double avg = Average();
  // Variance is the mean of squares minus the squared mean. Values 2 and 4 give 20/2 - 3*3 = 1, so
  // 1. Rounding can push it slightly below 0, hence the clamp.
  const long double v = SumOfSquares / Count - avg * avg;
  return v < 0 ? 0.0L : std::sqrt(v);
}

QString TRFDataStats::FormatValue(quint8 selector) const {
  switch (selector) {
    case 1:
      return QString::number(Count);
    case 2:
      return QString::asprintf("%5.2Lf", High);
    case 3:
      return QString::asprintf("%5.2Lf", Low);
    case 4:
      return QString::asprintf("%5.2Lf", Average());
    case 5:
      return QString::asprintf("%5.2Lf", StdDev());
    default:
      return QString();
  }
}

TRfDataSection::TRfDataSection() : Title(QStringLiteral("Not assigned")) {}

void TRFDataStats::AddValues(const long double* x, int count) {
  // The sums stay in registers over the run.
  long double sum = Sum, squares = SumOfSquares, high = High, low = Low;
  for (int i = 0; i < count; ++i) {
    const long double v = x[i];
    sum += v;
    squares += v * v;
    if (high < v) high = v;
    if (low > v) low = v;
  }
  Sum = sum;
  SumOfSquares = squares;
  High = high;
  Low = low;
  Count += count;
}

void TRfDataSection::Flush() const {
  if (fPendingCount == 0) return;
  // A day outside 1..31, such as 0, adds only to the month total in fDays[0].
  if (fPendingDay >= 1 && fPendingDay <= 31) fDays[size_t(fPendingDay)].AddValues(fPending.data(), fPendingCount);
  fDays[0].AddValues(fPending.data(), fPendingCount);
  fPendingCount = 0;
}

const TRFDataStats* TRfDataSection::Day(int day) const {
  if (day < 0 || day >= kDays) return nullptr;
  // Pending values are flushed first, so the answer includes them; the members are mutable so this
  // const reader can flush.
  Flush();
  return &fDays[size_t(day)];
}

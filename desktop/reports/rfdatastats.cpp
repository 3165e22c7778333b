#include "rfdatastats.h"

#include <cmath>

void TRFDataStats::AddValue(long double x) {
  Sum += x;
  SumOfSquares += x * x;
  Count += 1;
  if (High < x) High = x;
  if (Low > x) Low = x;
}

long double TRFDataStats::Average() const { return Count <= 0 ? 0.0L : Sum / Count; }

long double TRFDataStats::StdDev() const {
  if (Count <= 0) return 0.0L;
  const long double avg = Average();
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

void TRfDataSection::AddValue(int day, long double x) {
  if (day >= 1 && day <= 31) fDays[day].AddValue(x);
  fDays[0].AddValue(x);
}

const TRFDataStats* TRfDataSection::Day(int day) const { return (day >= 0 && day < kDays) ? &fDays[day] : nullptr; }

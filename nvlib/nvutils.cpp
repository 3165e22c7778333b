/*
 * Changes single fields of a day-number date-time by splitting it into year-to-millisecond parts,
 * editing them and encoding them again. Only the edited field changes; Join rebuilds the value
 * from all the other parts as decoded.
 */
#include "nvlib/nvutils.h"

#include <cmath>

namespace {

struct TParts {
  int y, m, d, h, n, s, ms;
};

TParts Split(TDateTime value) {
  TParts p{};
  DecodeDate(value, p.y, p.m, p.d);
  DecodeTime(value, p.h, p.n, p.s, p.ms);
  return p;
}

TDateTime Join(const TParts& p) { return EncodeDateTime(p.y, p.m, p.d, p.h, p.n, p.s, p.ms); }

}  // namespace

TDateTime StripSeconds(TDateTime value) {
  TParts p = Split(value);
  p.s = 0;
  p.ms = 0;
  return Join(p);
}

TDateTime MinutesToDateTime(int minutes, TDateTime baseDate) {
  // Floor division keeps the rest in 0..1439 for negative counts too.
  int days = minutes / 1440;
  // Example: -1 minute gives days 0 and rest -1, which the correction turns into rest 1439 and
  // days -1, that is 23:59 on the day before the base date.
  int rest = minutes % 1440;
  if (rest < 0) {
    rest += 1440;
    --days;
  }
  // The sum is decoded and encoded again with seconds and milliseconds set to zero, so any seconds
  // the base date carries are dropped too.
  return StripSeconds(baseDate + days + EncodeTime(rest / 60, rest % 60, 0, 0));
}

TDateTime ReplaceHour(int hour, TDateTime value) {
  // The range check comes before the split, so a bad hour never reaches EncodeDateTime.
  if (hour < 0 || hour > 23) return value;
  TParts p = Split(value);
  p.h = hour;
  return Join(p);
}

TDateTime ReplaceMinute(int minute, TDateTime value) {
  if (minute < 0 || minute > 59) return value;
  TParts p = Split(value);
  p.n = minute;
  return Join(p);
}

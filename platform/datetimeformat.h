#pragma once
// Date-time text in the suite's fixed English locale.
#include <QString>

#include "platform/daynumber.h"

QString ShortMonthName(int m);  // "Jan".."Dec"; "" outside 1..12
QString LongMonthName(int m);   // "January".."December"
QString ShortDayName(int d);    // 1 = "Sun" ... 7 = "Sat"
QString LongDayName(int d);     // 1 = "Sunday" ... 7 = "Saturday"

// Pattern letters are case-insensitive: yyyy yy m mm mmm mmmm d dd ddd dddd
// h hh n nn s ss z zzz am/pm a/p; "m"/"mm" right after an hour means minutes.
// Text in '...' or "..." is copied as it stands, every other character too.
QString FormatDateTime(const QString& pattern, TDateTime t);

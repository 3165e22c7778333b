#pragma once
// The maker's general helpers: text file writer, temporary files, and
// date-time field helpers on day numbers.

#include "nvlib/nvtempfiles.h"
#include "nvlib/nvtextfilestream.h"
#include "platform/daynumber.h"

// Same date, hour and minute; seconds and milliseconds zero.
TDateTime StripSeconds(TDateTime value);
// Base date plus the minutes (1440 and more add whole days), seconds stripped.
TDateTime MinutesToDateTime(int minutes, TDateTime baseDate);
// The value with only the hour (0-23) or minute (0-59) replaced; an
// out-of-range field leaves the value unchanged.
TDateTime ReplaceHour(int hour, TDateTime value);
TDateTime ReplaceMinute(int minute, TDateTime value);

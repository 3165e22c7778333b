#pragma once
// One receiver's day of synthetic scans for the benchmarks, one a minute,
// written with the suite's data writer.
#include <QString>

#include "platform/daynumber.h"

struct TBenchDay {
  TDateTime date = 0;
  int receiver = 1;           // serials are 10000 + receiver * 100 + channel
  int channels = 32;          // four sensor kinds in turn
  int second = 7;             // second of the minute of every scan
  int temperatureShift = 0;   // added to the temperature pattern
  bool snrByChannel = false;  // SNR 30 + channel instead of 40
};

// Writes the day to path (channel layout 2); aborts on a write error.
void WriteBenchDay(const QString& path, const TBenchDay& day);

#pragma once
// The statistics of a report as JSON:
// {"sections":[{"key":…, "title":…, "days":{"0":{"count":…, "out_of_range":…,
//  "high":…, "low":…, "ave":…, "stdv":…}, "1":{…}, …}}, …]}; days without
// readings are left out, and a day with only readings out of range has its
// counts alone.

#include <QByteArray>

class TRfDataStatsCollector;

QByteArray StatsToJson(const TRfDataStatsCollector& stats);

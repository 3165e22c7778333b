#pragma once
// The statistics of a report as JSON:
// {"sections":[{"key":…, "title":…, "days":{"0":{"count":…, "high":…, "low":…,
//  "ave":…, "stdv":…}, "1":{…}, …}}, …]}; days without readings are left out.

#include <QByteArray>

class TRfDataStatsCollector;

QByteArray StatsToJson(const TRfDataStatsCollector& stats);

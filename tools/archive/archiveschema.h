#pragma once
// The archive's tables: sites, receivers, transmitters, the data files taken
// in and the readings, partitioned by month (a hypertable where TimescaleDB
// is installed).
#include <QString>

class TArchiveDb;

bool CreateArchiveSchema(TArchiveDb& db, QString* error = nullptr);
// Whether readings is a TimescaleDB hypertable (then no partitions are made).
bool IsHypertable(TArchiveDb& db);
// Makes the partition holding the given month unless it exists.
bool EnsureMonthPartition(TArchiveDb& db, int year, int month, QString* error = nullptr);

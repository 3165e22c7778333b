#pragma once
// The archive's tables: sites (each with its time zone), receivers,
// transmitters, the data files taken in and the readings (one row per site,
// transmitter and minute), partitioned by month of UTC (a hypertable where
// TimescaleDB is installed); the per-day sums of the readings for the
// statistics (readings_daily); archive_info, the form of the archive; the
// dashboard view reading_series over them.
#include <QPair>
#include <QSet>
#include <QString>

class TArchiveDb;

// Creates the archive, or brings an older one up to date; zone is the time
// zone taken for sites (and their stored wall times) that have none yet.
bool CreateArchiveSchema(TArchiveDb& db, const QString& zone, QString* error = nullptr);
// Whether readings is a TimescaleDB hypertable (then no partitions are made).
bool IsHypertable(TArchiveDb& db);
// Makes the partitions holding the given months (of UTC) unless they exist,
// in a transaction of their own under a lock, so imports started together
// take turns. Outside any other transaction.
bool EnsureMonthPartitions(TArchiveDb& db, const QSet<QPair<int, int>>& months, QString* error = nullptr);

#pragma once
// Reading the archive back: one transmitter's readings over a time range,
// and a site's monthly statistics in the form the report tool writes.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "desktop/reports/qualityfigures.h"
#include "tools/archive/archivetime.h"

class TArchiveDb;

// The readings of a transmitter at every site (or the one named) from from
// on, up to to; a time without offset or zone is taken in each site's zone.
// Times come back in their site's zone with the offset; what was not
// measured is empty (csv) or null (json). format: "csv" or "json". False
// for a serial (or site) the archive does not know.
bool QueryReadings(TArchiveDb& db, int serial, const QString& site, const TTimeArgument& from, const TTimeArgument& to,
                   const QString& format, QByteArray& out, QString* error = nullptr);

// The statistics of one month of a site (in its zone), computed in the
// database, with the quality figures beside them; false for an unknown site. metric off gives temperatures in degrees
// Fahrenheit, as the report does.
bool MonthStatsJson(TArchiveDb& db, const QString& site, int year, int month, bool metric,
                    const TQualitySettings& quality, QByteArray& out, QString* error = nullptr);

#pragma once
// Reading the archive back: one transmitter's readings over a time range,
// and a site's monthly statistics in the form the report tool writes.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "desktop/reports/qualityfigures.h"

class TArchiveDb;

// from and to are local times; to is not included. format: "csv" or "json".
bool QueryReadings(TArchiveDb& db, int serial, const QDateTime& from, const QDateTime& to, const QString& format,
                   QByteArray& out, QString* error = nullptr);

// The statistics of one month of a site, computed in the database, with the
// quality figures beside them. metric off gives temperatures in degrees
// Fahrenheit, as the report does.
bool MonthStatsJson(TArchiveDb& db, const QString& site, int year, int month, bool metric,
                    const TQualitySettings& quality, QByteArray& out, QString* error = nullptr);

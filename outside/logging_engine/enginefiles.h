#pragma once
// Data files of the simulated receivers, in the data model's file format.
#include <QList>
#include <QString>

#include "outside/logging_engine/engineconfig.h"
#include "platform/daynumber.h"

// Appends one scan per time to the file (created with its header and missing
// folders when new). False with a reason when the file cannot be written.
// A damaged file is kept aside first (see TRFDataStreamWriter::OpenAppend);
// *kept then tells what was done, for the engine's log.
bool AppendScans(const QString& path, const TSimReceiver& rx, const QList<TDateTime>& times, QString& error,
                 QString* kept = nullptr);

// Time of the last scan in an existing file of the receiver, 0 when it
// holds none. A damaged file is set aside as for appending (*kept says so),
// so the time is always that of a scan the readers reach; the fresh file's
// header then carries fileTime.
TDateTime LastScanTime(const QString& path, const TSimReceiver& rx, TDateTime fileTime, QString* kept = nullptr);

#pragma once
// Data files of the simulated receivers, in the data model's file format.
#include <QList>
#include <QString>

#include "engineconfig.h"
#include "platform/daynumber.h"

// Appends one scan per time to the file (created with its header and missing
// folders when new). False with a reason when the file cannot be written.
bool AppendScans(const QString& path, const TSimReceiver& rx, const QList<TDateTime>& times, QString& error);

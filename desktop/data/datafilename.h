#pragma once
// Where a data file name is found on this machine. Names arrive as the
// logging service and the report build them: "\" separators, any letter case,
// often relative to the data folder.

#include <QString>

// The existing local file for a name: the name as given, then under the
// settings' DataPath; each tried exactly first, then ignoring letter case.
// Empty when neither exists (the name may still be on the logging service).
QString FindLocalDataFile(const QString& name);

#pragma once
// Where a data file name is found on this machine. Names arrive as the
// logging service and the report build them: "\" separators, any letter case,
// often relative to the data folder.

#include <QString>

// The existing local file for a name: the name as given, then under the
// settings' DataPath; each tried exactly first, then ignoring letter case.
// Empty when neither exists (the name may still be on the logging service).
QString FindLocalDataFile(const QString& name);
// The receiver a data file is named for ("2008-03\\2008-mar-07_R12.drc": "R12"):
// in the file-name part, the text after the first "_" up to the first "."
// after it; the whole name up to its first "." when there is no "_". Empty
// when no "." follows.
QString ReceiverFromFileName(const QString& path);

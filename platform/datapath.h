#pragma once
// Data file names arrive with "\" separators and in any letter case.
#include <QString>

// The existing local path for name: tried as it stands first, then one path
// component at a time ignoring letter case. "" when nothing matches.
QString ResolveDataPath(const QString& name);
QString ToLocalSeparators(const QString& path);  // "\" -> "/"
// The file-name part: what follows the last "/" or "\".
QString FileNamePart(const QString& path);

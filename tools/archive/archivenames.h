#pragma once
// Names as the archive keeps them: receivers named by data files (copies
// and case name the same receiver) and sites.
#include <QString>

// The receiver a data file's name part names, without the marks file
// managers add to copies ("R1 (copy)", "R1 - Copy (2)", "R1 copy 2",
// "R1 (1)"). Receivers compare without case.
QString NormalReceiverName(const QString& receiver);

// Empty when name is a site name (1 to 200 printable characters, no space
// at either end); else why not.
QString SiteNameProblem(const QString& name);

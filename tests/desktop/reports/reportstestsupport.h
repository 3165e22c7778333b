#pragma once
#include <QString>
#include <ostream>

#include "tests/support/toolrunner.h"

// Readable QString values in test failures and messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The shipped template in the source tree.
inline QString ShippedTemplate() { return SourceDir() + QStringLiteral("/templates/Sondel Data.xlsx"); }

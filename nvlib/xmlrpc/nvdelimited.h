#pragma once
#include <QString>
#include <QStringList>

// Splits a server list the way the settings page stores it: entries are
// separated by commas or blanks (any character up to the space), double
// quotes group an entry that holds a separator ("" inside quotes is one
// quote), and an empty entry between two commas is kept.
QStringList SplitDelimitedList(const QString& aText, QChar aDelimiter = u',', QChar aQuote = u'"');

#pragma once
// The command line of sondel-archive: one table of its options, the usage
// text made from it, and the parse.
#include <QMap>
#include <QString>
#include <QStringList>

struct TArchiveArgs {
  QString command;
  QMap<QString, QString> options;  // by name; flags map to an empty value
  QStringList files;
  bool Has(const QString& name) const { return options.contains(name); }
  QString Value(const QString& name, const QString& fallback = {}) const { return options.value(name, fallback); }
};

// The usage text (--help).
QString ArchiveUsage();
// Checks that every option is one the command takes and that the required
// ones are there; false with a message otherwise.
bool ParseArchiveArgs(const QStringList& args, TArchiveArgs& out, QString& error);

#pragma once
// Command-line words of sondel-settings: the command, its operands and options.

#include <QMap>
#include <QString>
#include <QStringList>

struct TCommandLine {
  QString command;
  QStringList operands;
  QMap<QString, QString> options;  // "--type" -> "int"
};

// False (and a message in *error) for an option without its value or an
// option the command does not take.
bool ParseCommandLine(const QStringList& words, TCommandLine& line, QString* error);

QString UsageText();

#pragma once
#include <QString>
#include <QStringList>

struct TExportOptions {
  enum Kind { ekXlsx, ekCsv } Kind = ekXlsx;
  QString Template;
  QString Out;
  bool Temperature = false;
  bool Humidity = false;
  int Interval = 0;
  int StartHour = -1, StartMinute = -1, EndHour = -1, EndMinute = -1;  // -1: the first or last scan's
  QStringList DataFiles;
};

// False with *error set when the arguments do not make an export.
bool ParseExportOptions(const QStringList& args, TExportOptions& options, QString* error);

inline constexpr char kExportUsage[] =
    "usage: sondel-export xlsx --template T --out FILE [options] DATAFILE...\n"
    "       sondel-export csv --out FILE [options] DATAFILE...\n"
    "options: --temperature --humidity (at least one)  --interval N (minutes)\n"
    "         --start HH:MM  --end HH:MM (time of day of the first and the last slot\n"
    "         included; without them the first and the last scan)\n";

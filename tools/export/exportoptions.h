/*
 * Holds the parsed export settings, with defaults that stand for "not given", along with the
 * parser's declaration and the usage text. ParseExportOptions fills the struct from the arguments,
 * and the export program then reads it to configure the collector and the writer.
 */
#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

struct TExportOptions {
  // The parser always sets this from the first argument, so the default matters only to callers
  // that skip the parser.
  enum Kind { ekXlsx, ekCsv } Kind = ekXlsx;
  QString Template;
  QString Out;
  bool Temperature = false;
  bool Humidity = false;
  bool Pressure = false;               // CSV only
  bool Voltage = false;                // CSV only
  bool Strict = false;                 // a damaged or missing input writes nothing
  // The parser treats any value other than this default comma as an explicit --separator when it
  // refuses csv options for xlsx.
  QChar Separator = QLatin1Char(',');  // CSV only, like the two below
  bool DecimalComma = false;
  bool NoBom = false;
  // Zero when --interval is not given; the parser accepts 0 to 1440 minutes.
  int Interval = 0;
  // ParseTime always sets hour and minute together, so each pair is either both -1 or both valid.
  int StartHour = -1, StartMinute = -1, EndHour = -1, EndMinute = -1;  // -1: the first or last scan's
  QStringList DataFiles;
};

// False with *error set when the arguments do not make an export.
bool ParseExportOptions(const QStringList& args, TExportOptions& options, QString* error);

// Passed as the help text to AnswerHelpOrVersion, so it is printed for --help.
inline constexpr char kExportUsage[] =
    "usage: sondel-export xlsx --template T --out FILE [options] DATAFILE...\n"
    "       sondel-export csv --out FILE [options] DATAFILE...\n"
    "options: --temperature --humidity (xlsx: at least one)\n"
    "         --pressure --voltage (csv; with none of the four, csv exports every\n"
    "                               quantity the data holds)\n"
    "         --interval N (minutes)\n"
    "         --start HH:MM  --end HH:MM (time of day of the first and the last slot\n"
    "         included; without them the first and the last scan)\n"
    "         --strict (a missing or damaged data file fails the export, nothing written)\n"
    "         --help  --version\n"
    "A missing, unreadable or damaged data file is named on stderr with what was\n"
    "lost; the export still writes what could be read and exits 1.\n"
    "CSV files are UTF-8 with a byte-order mark, so spreadsheets read names and\n"
    "units right; with a German-style spreadsheet use --separator ';' --decimal-comma.\n"
    "exit status: 0 all data exported, 1 an input or the output failed, 2 bad arguments\n";

#pragma once
#include <QString>
#include <QStringList>

struct TReportOptions {
  int Year = 0;
  int Month = 0;
  QStringList Receivers;
  QString DataPath;
  QString PdfFile;
  QString StatsFile;
};

// False with *error set for anything but
// monthly --year Y --month M --receiver R [--receiver R…] [--data-path DIR] [--pdf FILE] [--stats FILE]
bool ParseReportOptions(const QStringList& args, TReportOptions& options, QString* error);

inline constexpr char kReportUsage[] =
    "usage: sondel-report monthly --year Y --month M --receiver R [--receiver R...]\n"
    "                             [--data-path DIR] [--pdf FILE] [--stats FILE|-]\n"
    "       sondel-report --help | --version\n"
    "--stats - writes the statistics to standard output (the summary then goes to stderr).\n"
    "Damaged data files are named on stderr with what was lost; the report holds\n"
    "what could be read.\n"
    "exit status: 0 report written from intact files, 1 no data, damaged files or\n"
    "             an output that could not be written, 2 bad arguments\n";

#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "desktop/reports/reportpaper.h"

struct TReportOptions {
  int Year = 0;
  int Month = 0;
  QStringList Receivers;
  QString DataPath;
  QString PdfFile;
  QString StatsFile;
  // Unset: the settings store decides (ReportMktActivation, 10000 K;
  // ReportLogInterval, 1 minute; ReportQualitySummary, off).
  std::optional<double> MktActivationOverR;  // ΔH/R of the mean kinetic temperature, kelvin
  std::optional<int> IntervalMinutes;        // logging interval the completeness expects
  std::optional<bool> Summary;               // the quality summary pages in the PDF
  std::optional<TReportPaper> Paper;         // unset: ReportPaper, else the locale's (LC_PAPER)
  bool PdfA = false;                         // PDF/A-1b
};

// False with *error set for anything but
// monthly --year Y --month M --receiver R [--receiver R…] [--data-path DIR] [--pdf FILE] [--stats FILE]
// [--mkt-dhr KELVIN] [--interval MINUTES] [--summary | --no-summary] [--paper A4|Letter] [--pdfa]
bool ParseReportOptions(const QStringList& args, TReportOptions& options, QString* error);

inline constexpr char kReportUsage[] =
    "usage: sondel-report monthly --year Y --month M --receiver R [--receiver R...]\n"
    "                             [--data-path DIR] [--pdf FILE] [--stats FILE|-]\n"
    "                             [--mkt-dhr KELVIN] [--interval MINUTES]\n"
    "                             [--summary | --no-summary]\n"
    "                             [--paper A4|Letter] [--pdfa]\n"
    "       sondel-report --help | --version\n"
    "--stats adds per transmitter the mean kinetic temperature (dH/R --mkt-dhr, default\n"
    "10000 K) and the completeness against the logging interval (--interval, default 1).\n"
    "--summary adds quality summary pages after the report's pages in the PDF: per\n"
    "transmitter the month's mean kinetic temperature and completeness and the\n"
    "completeness of each day. Without --summary, --no-summary, --mkt-dhr or\n"
    "--interval the settings ReportQualitySummary (off), ReportMktActivation (10000)\n"
    "and ReportLogInterval (1) decide.\n"
    "--paper: the PDF's paper; without it the setting ReportPaper (A4 or Letter) and\n"
    "then the locale's paper (LC_PAPER: Letter for en_US and a few more, else A4).\n"
    "--pdfa writes PDF/A-1b (fonts embedded) for records kept for years.\n"
    "The PDF's document information names the site (AGBeaconName, else the host\n"
    "name) as author and the month and receivers as subject.\n"
    "--stats - writes the statistics to standard output (the summary then goes to stderr).\n"
    "Damaged data files are named on stderr with what was lost; the report holds\n"
    "what could be read.\n"
    "exit status: 0 report written from intact files, 1 no data, damaged files or\n"
    "             an output that could not be written, 2 bad arguments\n";

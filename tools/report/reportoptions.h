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
  double MktActivationOverR = 10000;  // ΔH/R of the mean kinetic temperature, kelvin
  int IntervalMinutes = 1;            // logging interval the completeness expects
};

// False with *error set for anything but
// monthly --year Y --month M --receiver R [--receiver R…] [--data-path DIR] [--pdf FILE] [--stats FILE]
// [--mkt-dhr KELVIN] [--interval MINUTES]
bool ParseReportOptions(const QStringList& args, TReportOptions& options, QString* error);

inline constexpr char kReportUsage[] =
    "usage: sondel-report monthly --year Y --month M --receiver R [--receiver R...]\n"
    "                             [--data-path DIR] [--pdf FILE] [--stats FILE]\n"
    "                             [--mkt-dhr KELVIN] [--interval MINUTES]\n";

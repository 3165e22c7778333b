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
    "                             [--data-path DIR] [--pdf FILE] [--stats FILE]\n";

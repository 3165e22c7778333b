/*
 * Turns the export tool's arguments into a TExportOptions. The first word picks xlsx or csv. After
 * it, words without "--" are data files, kFlags options set their booleans, and every other option
 * takes the next argument as its value. Combinations are checked only after the scan, so the first
 * failing check is the one reported. Each failure sets *error and returns false, which can leave
 * the options partly filled.
 */
#include "tools/export/exportoptions.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {
// Options without a value.
const std::pair<QLatin1String, bool TExportOptions::*> kFlags[] = {
    {QLatin1String("--temperature"), &TExportOptions::Temperature},
    {QLatin1String("--humidity"), &TExportOptions::Humidity},
    {QLatin1String("--pressure"), &TExportOptions::Pressure},
    {QLatin1String("--voltage"), &TExportOptions::Voltage},
    {QLatin1String("--strict"), &TExportOptions::Strict},
    {QLatin1String("--decimal-comma"), &TExportOptions::DecimalComma},
    {QLatin1String("--no-bom"), &TExportOptions::NoBom}};

// Needs exactly one colon and an hour of 0-23 and a minute of 0-59, so "7:5" is accepted as 07:05
// and "24:00" is refused. Both outputs are written even when it fails.
bool ParseTime(const QString& text, int& hour, int& minute) {
  const auto parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2) return false;
  bool okH = false, okM = false;
  hour = parts[0].toInt(&okH);
  minute = parts[1].toInt(&okM);
  return okH && okM && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}
}  // namespace

bool ParseExportOptions(const QStringList& args, TExportOptions& o, QString* error) {
  // The lambda returns false, so each check reads as return fail(...). The error pointer must not
  // be null.
  auto fail = [&](const QString& text) {
    *error = text;
    return false;
  };
  if (args.isEmpty()) return fail(QStringLiteral("no command given"));
  if (args.front() == QLatin1String("xlsx"))
    o.Kind = TExportOptions::ekXlsx;
  else if (args.front() == QLatin1String("csv"))
    o.Kind = TExportOptions::ekCsv;
  else
    return fail(QStringLiteral("unknown command: %1 (xlsx or csv)").arg(args.front()));
  // Starts at 1 because args[0] was the kind.
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Data files may stand anywhere among the options, and a word starting with a single "-"
    // counts as a file.
    if (!a.startsWith(QLatin1String("--"))) {
      o.DataFiles.append(a);
      continue;
    }
    const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const auto& f) { return a == f.first; });
    if (flag != std::end(kFlags)) {
      // Flags only ever switch on, so repeating a flag changes nothing.
      o.*(flag->second) = true;
      continue;
    }
    // The value is taken even if it starts with "--", so "--out --strict" sets Out to "--strict".
    // An unknown option given last is reported as needing a value.
    if (i + 1 >= args.size()) return fail(QStringLiteral("%1 needs a value").arg(a));
    const QString value = args[++i];
    if (a == QLatin1String("--template")) {
      o.Template = value;
    } else if (a == QLatin1String("--out")) {
      o.Out = value;
    } else if (a == QLatin1String("--interval")) {
      bool ok = false;
      o.Interval = value.toInt(&ok);
      // Accepts 0 to 1440 minutes, which is one day.
      if (!ok || o.Interval < 0 || o.Interval > 1440) return fail(QStringLiteral("bad interval: %1").arg(value));
    } else if (a == QLatin1String("--separator")) {
      if (value == QLatin1String(",") || value == QLatin1String(";"))
        o.Separator = value.front();
      else if (value == QLatin1String("tab") || value == QLatin1String("\t"))
        o.Separator = QLatin1Char('\t');
      else
        return fail(QStringLiteral("bad --separator: %1 (',', ';' or tab)").arg(value));
    } else if (a == QLatin1String("--start")) {
      // A repeated --start or --end overwrites the earlier one.
      if (!ParseTime(value, o.StartHour, o.StartMinute)) return fail(QStringLiteral("bad --start time: %1").arg(value));
    } else if (a == QLatin1String("--end")) {
      if (!ParseTime(value, o.EndHour, o.EndMinute)) return fail(QStringLiteral("bad --end time: %1").arg(value));
    } else {
      return fail(QStringLiteral("unknown option: %1").arg(a));
    }
  }
  if (o.Out.isEmpty()) return fail(QStringLiteral("--out is required"));
  if (o.Kind == TExportOptions::ekXlsx && o.Template.isEmpty()) return fail(QStringLiteral("--template is required"));
  if (o.Kind == TExportOptions::ekXlsx && (o.Pressure || o.Voltage))
    return fail(QStringLiteral("--pressure and --voltage are for csv; the templates have no such sheets"));
  if (o.Kind == TExportOptions::ekXlsx && !o.Temperature && !o.Humidity)
    return fail(QStringLiteral("choose --temperature and/or --humidity"));
  // The separator counts as given only when it differs from the default comma, so "--separator ,"
  // passes for xlsx.
  if (o.Kind == TExportOptions::ekXlsx && (o.DecimalComma || o.NoBom || o.Separator != QLatin1Char(',')))
    return fail(QStringLiteral("--separator, --decimal-comma and --no-bom are for csv"));
  // Only csv reaches this check, because xlsx already failed above when --decimal-comma was given.
  if (o.DecimalComma && o.Separator == QLatin1Char(','))
    return fail(QStringLiteral("--decimal-comma needs another --separator (';' or tab)"));
  if (o.DataFiles.isEmpty()) return fail(QStringLiteral("no data files given"));
  // A filled copy keeps its template's kind: a macro-enabled package under an
  // .xlsx name is refused by spreadsheet programs, and the other way round.
  if (o.Kind == TExportOptions::ekXlsx) {
    const QString tpl = QFileInfo(o.Template).suffix(), out = QFileInfo(o.Out).suffix();
    // The suffixes are compared only when one side is xlsm: template a.xlsm with out b.xlsx fails,
    // while a.xlsx with b.XLSX or with b.dat passes.
    if (tpl.compare(out, Qt::CaseInsensitive) != 0 && (tpl.compare(QLatin1String("xlsm"), Qt::CaseInsensitive) == 0 ||
                                                       out.compare(QLatin1String("xlsm"), Qt::CaseInsensitive) == 0))
      return fail(QStringLiteral("--out %1: name it .%2 like the template %3").arg(o.Out, tpl, o.Template));
  }
  return true;
}

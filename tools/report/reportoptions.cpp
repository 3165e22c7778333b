/*
 * Turns the report tool's command-line words into a TReportOptions, and stops at the first problem
 * with false and a message in *error. The first word must be the command "monthly". Each later
 * word is either a switch that stands alone or an option whose value is written as --name=value or
 * given as the next word. Values are checked for range as they are read. Year, Month and at least
 * one receiver are checked only after every word has been read, because their zero or empty start
 * values mean the option never appeared.
 */
#include "tools/report/reportoptions.h"

#include <cmath>

bool ParseReportOptions(const QStringList& args, TReportOptions& o, QString* error) {
  auto fail = [&](const QString& text) {
    *error = text;
    return false;
  };
  if (args.isEmpty()) return fail(QStringLiteral("no command given"));
  if (args.front() != QLatin1String("monthly")) return fail(QStringLiteral("unknown command: %1").arg(args.front()));
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    // Both words share one branch, and each one overwrites Summary, so whichever of the two comes
    // last on the line wins.
    if (a == QLatin1String("--summary") || a == QLatin1String("--no-summary")) {
      o.Summary = a == QLatin1String("--summary");
      continue;
    }
    if (a == QLatin1String("--pdfa")) {
      o.PdfA = true;
      continue;
    }
    QString value;
    // An '=' in a "--" word carries the value inline. Otherwise the next word is taken even if it
    // starts with "--", so "--year --month" reads "--month" as the year and fails as "bad year:
    // --month".
    if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
      value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
    } else if (i + 1 < args.size()) {
      value = args[i + 1];
    } else {
      return fail(QStringLiteral("%1 needs a value").arg(a));
    }
    const QString name = a.left(a.contains(QLatin1Char('=')) ? a.indexOf(QLatin1Char('=')) : a.size());
    // Only a value taken from the next word consumes that word: for monthly --month 3, i moves
    // from 1 to 2, and the loop goes on after "3".
    if (!a.contains(QLatin1Char('='))) ++i;
    bool ok = true;
    if (name == QLatin1String("--year")) {
      o.Year = value.toInt(&ok);
      if (!ok || o.Year < 1900 || o.Year > 9999) return fail(QStringLiteral("bad year: %1").arg(value));
    } else if (name == QLatin1String("--month")) {
      o.Month = value.toInt(&ok);
      if (!ok || o.Month < 1 || o.Month > 12) return fail(QStringLiteral("bad month: %1").arg(value));
    } else if (name == QLatin1String("--receiver")) {
      if (value.isEmpty()) return fail(QStringLiteral("empty receiver ID"));
      // Repeated --receiver words pile up in the order given, duplicates included.
      o.Receivers.append(value);
    } else if (name == QLatin1String("--data-path")) {
      o.DataPath = value;
    } else if (name == QLatin1String("--pdf")) {
      o.PdfFile = value;
    } else if (name == QLatin1String("--stats")) {
      o.StatsFile = value;
    } else if (name == QLatin1String("--mkt-dhr")) {
      o.MktActivationOverR = value.toDouble(&ok);
      // The negated comparison also rejects a NaN, for which "> 0" is false, and std::isfinite
      // then rejects infinity.
      if (!ok || !(*o.MktActivationOverR > 0) || !std::isfinite(*o.MktActivationOverR))
        return fail(QStringLiteral("bad --mkt-dhr: %1").arg(value));
    } else if (name == QLatin1String("--interval")) {
      o.IntervalMinutes = value.toInt(&ok);
      // The accepted interval runs from 1 minute to 1440 minutes, which is one day.
      if (!ok || *o.IntervalMinutes < 1 || *o.IntervalMinutes > 1440)
        return fail(QStringLiteral("bad --interval: %1").arg(value));
    } else if (name == QLatin1String("--paper")) {
      TReportPaper paper;
      if (!ParseReportPaper(value, paper)) return fail(QStringLiteral("bad --paper: %1 (A4 or Letter)").arg(value));
      o.Paper = paper;
    } else {
      return fail(QStringLiteral("unknown option: %1").arg(a));
    }
  }
  // The range checks above never let 0 through, so a zero here can only be the struct's start
  // value.
  if (o.Year == 0) return fail(QStringLiteral("--year is required"));
  if (o.Month == 0) return fail(QStringLiteral("--month is required"));
  if (o.Receivers.isEmpty()) return fail(QStringLiteral("at least one --receiver is required"));
  return true;
}

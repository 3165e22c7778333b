/*
 * Gives the command-line programs their shared answers: AnswerHelpOrVersion scans the arguments
 * once and prints help or version to stdout, and UsageError prints one line to stderr and returns
 * the exit code.
 */
#include "common/programinfo.h"

#include <cstdio>

QString SuiteVersion() { return QStringLiteral(SONDEL_SUITE_VERSION); }

bool AnswerHelpOrVersion(const QStringList& args, const QString& program, const QString& usage) {
  for (const QString& a : args) {
    // Arguments after "--" are operands, so "--help" there is not taken as the option.
    if (a == QLatin1String("--")) break;
    // The first match wins: "--version -h" prints only the version.
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      std::fputs(usage.toLocal8Bit().constData(), stdout);
      if (!usage.endsWith(QLatin1Char('\n'))) std::fputc('\n', stdout);
      return true;
    }
    if (a == QLatin1String("--version")) {
      std::fputs((program + QLatin1Char(' ') + SuiteVersion() + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
      return true;
    }
  }
  return false;
}

int UsageError(const QString& program, const QString& error) {
  std::fputs(QStringLiteral("%1: %2 (see %1 --help)\n").arg(program, error).toLocal8Bit().constData(), stderr);
  return kUsageExit;
}

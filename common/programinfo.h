#pragma once
// What every command-line program of the suite answers: --help and
// --version (exit 0) and one-line usage errors (exit 2).

#include <QString>
#include <QStringList>

inline constexpr int kUsageExit = 2;

// The suite's version, e.g. "1.0.0".
QString SuiteVersion();

// When args hold "--help"/"-h" or "--version", prints the usage text or the
// one version line ("<program> <version>") to stdout and answers true: the
// program then exits 0.
bool AnswerHelpOrVersion(const QStringList& args, const QString& program, const QString& usage);

// Prints "<program>: <error> (see <program> --help)" to stderr as one line;
// answers kUsageExit for the program to return.
int UsageError(const QString& program, const QString& error);

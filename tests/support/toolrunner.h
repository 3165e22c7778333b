#pragma once
// Runs one of the built programs in the test's environment and keeps what it
// wrote and how it ended.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Folders of the source tree and of the built programs: the environment when
// the test runner sets it, else the paths these tests were built with.
QString SourceDir();
QString BinDir();

struct TToolRun {
  QByteArray input;                                // written to its standard input
  QString workingDirectory;                        // empty: the test's own
  std::optional<QProcessEnvironment> environment;  // empty: the test's own, with Qt offscreen
  int timeoutMs = 180000;
};

struct TToolResult {
  bool finished = false;
  int exitCode = -1;  // -1 too when it crashed or did not finish
  QByteArray stdOut, stdErr;
  QString out, err;  // the same as text
};

// `program` is a name in BinDir() or a path.
TToolResult RunTool(const QString& program, const QStringList& args, const TToolRun& run = {});

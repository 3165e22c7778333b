/*
 * Locates the source and build folders and runs a built program to its end, feeding its input and
 * collecting its output.
 */
#include "tests/support/toolrunner.h"

#include <QProcess>

QString SourceDir() { return qEnvironmentVariable("SONDEL_SOURCE_DIR", QStringLiteral(SONDEL_TEST_SOURCE_DIR)); }

QString BinDir() { return qEnvironmentVariable("SONDEL_BIN_DIR", QStringLiteral(SONDEL_TEST_BIN_DIR)); }

TToolResult RunTool(const QString& program, const QStringList& args, const TToolRun& run) {
  QProcess p;
  QProcessEnvironment env = run.environment.value_or(QProcessEnvironment::systemEnvironment());
  // A caller's environment is used as given, without the offscreen platform.
  if (!run.environment) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  if (!run.workingDirectory.isEmpty()) p.setWorkingDirectory(run.workingDirectory);
  // "sondel-archive" becomes BinDir()/sondel-archive; a name with a slash is used as it is.
  p.start(program.contains(u'/') ? program : BinDir() + u'/' + program, args);
  TToolResult r;
  if (!p.waitForStarted(30000)) return r;
  if (!run.input.isEmpty()) p.write(run.input);
  // Closed even without input, so a program that reads to end of file does not wait.
  p.closeWriteChannel();
  r.finished = p.waitForFinished(run.timeoutMs);
  if (!r.finished) {
    p.kill();
    p.waitForFinished();
  }
  r.exitCode = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.stdOut = p.readAllStandardOutput();
  r.stdErr = p.readAllStandardError();
  r.out = QString::fromLocal8Bit(r.stdOut);
  r.err = QString::fromLocal8Bit(r.stdErr);
  return r;
}

/*
 * Starts a built program from BinDir() with its registry and app folders redirected into a
 * temporary home and Qt on the offscreen platform, waits up to three minutes, and returns its exit
 * code with both outputs decoded from the local 8-bit encoding.
 */
#pragma once
// Runs one of the built programs with a settings store of its own.

#include <QProcess>
#include <QTemporaryDir>

#include "reportstestsupport.h"

struct TToolResult {
  int exitCode = -1;
  QString out, err;
};

inline TToolResult RunTool(const QString& program, const QStringList& args, const QTemporaryDir& home) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SONDEL_REGISTRY_DIR", home.filePath("registry"));
  env.insert("SONDEL_APP_DIR", home.filePath("app"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(BinDir() + "/" + program, args);
  TToolResult r;
  // On timeout the process is killed and the result keeps exitCode -1 and empty output.
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  // A crashed program also reports -1.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

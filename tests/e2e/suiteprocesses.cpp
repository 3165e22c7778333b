/*
 * Starts the suite's programs as child processes, each with its merged output in a log file under
 * its name. Children are stopped with SIGTERM before any kill. Also provides loopback helpers that
 * pick a port and wait for a listener. Children are kept in start order, and StopAll walks them
 * backwards.
 */
#include "tests/e2e/suiteprocesses.h"

#include "tests/support/toolrunner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

TSuiteProcesses::~TSuiteProcesses() { StopAll(); }

QProcess* TSuiteProcesses::Start(const QString& name, const QString& program, const QStringList& args) {
  auto process = std::make_unique<QProcess>();
  process->setProgram(BinDir() + QLatin1Char('/') + program);
  process->setArguments(args);
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->setStandardOutputFile(fLogFolder + QLatin1Char('/') + name + QStringLiteral(".log"));
  process->start();
  // A child that does not start within 30 s is not kept, and nullptr is returned.
  if (!process->waitForStarted(30000)) return nullptr;
  fChildren.push_back({name, std::move(process)});
  return fChildren.back().process.get();
}

QString TSuiteProcesses::Output(const QString& name) const {
  QFile f(fLogFolder + QLatin1Char('/') + name + QStringLiteral(".log"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

int TSuiteProcesses::Stop(QProcess& p) {
  if (p.state() != QProcess::NotRunning) {
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(20000)) {
      p.kill();
      p.waitForFinished(5000);
      return -1;
    }
  }
  // A crashed child gives -1; otherwise its own exit code is returned.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int TSuiteProcesses::Stop(const QString& name) {
  for (auto it = fChildren.begin(); it != fChildren.end(); ++it)
    if (it->name == name) {
      const int code = Stop(*it->process);
      // erase invalidates the iterator, so the loop returns at once; only the first child with the
      // name is stopped.
      fChildren.erase(it);
      return code;
    }
  return -1;
}

void TSuiteProcesses::StopAll() {
  for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) Stop(*it->process);
  fChildren.clear();
}

quint16 FreeLoopbackPort() {
  // The probe closes when it goes out of scope, so the port is free only at that moment.
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

bool WaitForListener(quint16 port, const QProcess& alive, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    // Gives up as soon as the watched process stops running, rather than waiting out the deadline.
    if (alive.state() != QProcess::Running) return false;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Each try waits up to 1 s plus a 200 ms pause, so the last try can run past the deadline by
    // about that much.
    if (socket.waitForConnected(1000)) return true;
    QThread::msleep(200);
  }
  return false;
}

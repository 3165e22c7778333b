#pragma once
// The suite's programs from the build's bin/ folder as children of the test,
// in the test's environment (its registry folder and home), each with its
// output kept in a file for the report of a failure.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TSuiteProcesses {
 public:
  explicit TSuiteProcesses(const QString& logFolder) : fLogFolder(logFolder) {}
  ~TSuiteProcesses();
  // Starts `program` (a name in BinDir()); its output goes to LOGFOLDER/NAME.log.
  QProcess* Start(const QString& name, const QString& program, const QStringList& args = {});
  // Its output so far, for messages.
  QString Output(const QString& name) const;
  // SIGTERM to the child, then waits for it; its exit code (-1: did not end by itself).
  int Stop(const QString& name);
  // The same for every child, newest first.
  void StopAll();

 private:
  static int Stop(QProcess& process);
  struct TChild {
    QString name;
    std::unique_ptr<QProcess> process;
  };
  QString fLogFolder;
  std::vector<TChild> fChildren;
};

// A port of 127.0.0.1 free at the moment of asking.
quint16 FreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:port, false when
// `alive` turns false or the time is up first.
bool WaitForListener(quint16 port, const QProcess& alive, int timeoutMs);

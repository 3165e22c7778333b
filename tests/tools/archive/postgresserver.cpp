/*
 * Builds, runs and removes a throwaway PostgreSQL cluster for tests. The constructor finds the
 * server programs and makes the cluster with initdb in the temporary folder fDir. It then starts
 * the server with pg_ctl, listening only on a Unix socket in that folder, and stops at the first
 * failed step with the reason in fProblem. Only fStarted tells the destructor to stop the server.
 * Every server program goes through Run, which under root starts it as user nobody via runuser.
 * CreateDatabase and RunSql then reach the server with psql, giving the socket folder as host.
 */
#include "tests/tools/archive/postgresserver.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The server's programs: on the path, else Debian's versioned folder.
QString FindBin() {
  // An initdb on the path is taken only if pg_ctl sits beside it, since both are later run from
  // the one folder fBin.
  const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
  if (!initdb.isEmpty() && QFileInfo::exists(QFileInfo(initdb).absolutePath() + QStringLiteral("/pg_ctl")))
    return QFileInfo(initdb).absolutePath();
  // Walked from the end of the name order, so the last-named folder that holds both programs wins.
  const QStringList versions =
      QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
    const QString bin = QStringLiteral("/usr/lib/postgresql/") + *it + QStringLiteral("/bin");
    if (QFileInfo::exists(bin + QStringLiteral("/initdb")) && QFileInfo::exists(bin + QStringLiteral("/pg_ctl")))
      return bin;
  }
  // Empty means neither place has both programs; the constructor reports that as missing binaries.
  return {};
}

}  // namespace

// QTemporaryDir replaces the trailing XXXXXX to make a unique folder, and removes it when the
// object is destroyed.
TPostgresServer::TPostgresServer() : fDir(QDir::tempPath() + QStringLiteral("/sondel-pg-XXXXXX")) {
  fBin = FindBin();
  if (fBin.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty()) {
    // Set only here, so BinariesMissing tells "not installed" apart from a later failure.
    fMissing = true;
    fProblem = QStringLiteral("PostgreSQL server programs (initdb, pg_ctl, psql) are not installed");
    return;
  }
  if (!fDir.isValid()) {
    fProblem = QStringLiteral("cannot make a temporary folder");
    return;
  }
  // Run starts initdb and pg_ctl as nobody, so under root that user must own the cluster folder.
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || chown(fDir.path().toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
      fProblem = QStringLiteral("cannot hand the cluster folder to user nobody");
      return;
    }
  }
  QString out;
  // Trust authentication for superuser postgres lets CreateDatabase and RunSql connect with no
  // password.
  if (!Run(fBin + QStringLiteral("/initdb"),
           {"-D", fDir.filePath("data"), "-A", "trust", "-U", "postgres", "-E", "UTF8", "--no-sync"}, &out)) {
    fProblem = QStringLiteral("initdb failed: ") + out;
    return;
  }
  // The -k option puts the socket in the temporary folder, and an empty listen_addresses opens no
  // TCP port. The -w option waits up to 120 s until connections are taken.
  if (!Run(fBin + QStringLiteral("/pg_ctl"),
           {"-D", fDir.filePath("data"), "-l", fDir.filePath("log"), "-w", "-t", "120", "-o",
            QStringLiteral("-k %1 -c listen_addresses= -c fsync=off").arg(fDir.path()), "start"},
           &out)) {
    fProblem = QStringLiteral("the server did not start: ") + out;
    return;
  }
  fStarted = true;
}

TPostgresServer::~TPostgresServer() {
  // Runs before fDir's own destructor removes the folder, so the server is stopped while its data
  // still exists.
  if (fStarted) Run(fBin + QStringLiteral("/pg_ctl"), {"-D", fDir.filePath("data"), "-m", "fast", "-w", "stop"});
}

bool TPostgresServer::Run(const QString& program, const QStringList& args, QString* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.setWorkingDirectory(fDir.path());
  if (geteuid() == 0)
    p.start(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", program} + args);
  else
    p.start(program, args);
  // True only if the program ends within 300 s, exits normally and returns code 0. Output combines
  // stdout and stderr because of the merged channels.
  const bool ok = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (output) *output = QString::fromLocal8Bit(p.readAll());
  return ok;
}

QString TPostgresServer::CreateDatabase(const QString& name, QString* error) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("psql"), {"-h", fDir.path(), "-U", "postgres", "-d", "postgres", "-v", "ON_ERROR_STOP=1", "-c",
                                   QStringLiteral("CREATE DATABASE \"%1\"").arg(name)});
  if (!p.waitForFinished(120000) || p.exitCode() != 0) {
    if (error) *error = QString::fromLocal8Bit(p.readAll());
    return {};
  }
  // A keyword connection string whose host is a folder path, so libpq uses the Unix socket there.
  return QStringLiteral("host=%1 user=postgres dbname=%2").arg(fDir.path(), name);
}

QString RunSql(const QString& conninfo, const QString& sql, bool* ok) {
  QProcess p;
  p.start(QStringLiteral("psql"), {"-At", "-v", "ON_ERROR_STOP=1", "-d", conninfo, "-c", sql});
  const bool done = p.waitForFinished(120000) && p.exitCode() == 0;
  if (ok) *ok = done;
  // The psql option -A gives unaligned rows with "|" between fields, and -t drops headers. On
  // failure, stderr is added after the trimmed output.
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
         QString::fromUtf8(done ? "" : p.readAllStandardError());
}

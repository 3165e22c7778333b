#pragma once
// A PostgreSQL server of the test's own: a cluster made with initdb in a
// temporary folder, trust authentication, listening only on a Unix socket in
// that folder, stopped and removed at the end. Under root the cluster runs as
// the unprivileged user nobody, as PostgreSQL refuses to run as root.
#include <QString>
#include <QTemporaryDir>

class TPostgresServer {
 public:
  TPostgresServer();
  ~TPostgresServer();
  TPostgresServer(const TPostgresServer&) = delete;
  TPostgresServer& operator=(const TPostgresServer&) = delete;

  // Empty when the server runs; else why not (binaries missing, start failed).
  QString Problem() const { return fProblem; }
  bool BinariesMissing() const { return fMissing; }
  // Makes a new database and answers its connection string.
  QString CreateDatabase(const QString& name, QString* error = nullptr);
  QString SocketDir() const { return fDir.path(); }

 private:
  bool Run(const QString& program, const QStringList& args, QString* output = nullptr);
  QTemporaryDir fDir;
  QString fBin;
  QString fProblem;
  bool fMissing = false;
  bool fStarted = false;
};

// Runs SQL with psql against a connection string; the rows unaligned, "|" between fields.
QString RunSql(const QString& conninfo, const QString& sql, bool* ok = nullptr);

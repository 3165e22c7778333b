#pragma once
// A connection to the archive database: statements with parameters only
// (input never becomes SQL text), transactions and COPY.
#include <libpq-fe.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The rows of one answer, as text; a null value is an empty string with
// IsNull true.
class TArchiveResult {
 public:
  explicit TArchiveResult(PGresult* r = nullptr) : fResult(r, PQclear) {}
  int Rows() const { return fResult ? PQntuples(fResult.get()) : 0; }
  QString Text(int row, int col) const { return QString::fromUtf8(PQgetvalue(fResult.get(), row, col)); }
  QByteArray Bytes(int row, int col) const { return QByteArray(PQgetvalue(fResult.get(), row, col)); }
  // The same without a copy, valid as long as the result.
  const char* Value(int row, int col) const { return PQgetvalue(fResult.get(), row, col); }
  long long Int(int row, int col) const { return Bytes(row, col).toLongLong(); }
  bool IsNull(int row, int col) const { return PQgetisnull(fResult.get(), row, col); }
  // Rows an INSERT, UPDATE or DELETE touched.
  long long Affected() const { return fResult ? QByteArray(PQcmdTuples(fResult.get())).toLongLong() : 0; }

 private:
  std::shared_ptr<PGresult> fResult;
};

class TArchiveDb {
 public:
  TArchiveDb() = default;
  ~TArchiveDb();
  TArchiveDb(const TArchiveDb&) = delete;
  TArchiveDb& operator=(const TArchiveDb&) = delete;

  bool Connect(const QString& url, QString* error = nullptr);
  // Runs one statement with its parameters ($1, $2, ... in the text).
  bool Exec(const char* sql, const QStringList& params = {}, TArchiveResult* result = nullptr,
            QString* error = nullptr);
  // COPY ... FROM STDIN: the rows in the format the statement names.
  bool Copy(const QString& copySql, const QByteArray& rows, QString* error = nullptr);
  // The same in parts, so the server takes in rows while more are made:
  // CopyBegin, CopyPut as often as needed (whole rows or not), then CopyEnd,
  // which answers whether the server took them all; ok false abandons it.
  bool CopyBegin(const QString& copySql, QString* error = nullptr);
  bool CopyPut(const QByteArray& rows);
  bool CopyEnd(bool ok, QString* error = nullptr);
  // Quotes a name for use as an identifier, a value as a literal (for the
  // few statements that take no parameters: DDL).
  QString Identifier(const QString& name) const;
  QString Literal(const QString& value) const;

  PGconn* Handle() const { return fConn; }
  // The SQLSTATE of the last statement or COPY that failed ("23505": a key
  // already there).
  QByteArray LastSqlState() const { return fSqlState; }

 private:
  QString LastError() const;
  void KeepState(PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    fSqlState = state ? QByteArray(state) : QByteArray();
  }
  PGconn* fConn = nullptr;
  QByteArray fSqlState;
};

// COPY's binary format (FORMAT binary): the server reads numbers and times
// as they are instead of parsing text. A stream is the head, rows (each its
// field count, then the fields) and the end.
namespace CopyBinary {
QByteArray Head();
void End(QByteArray& out);
void Row(QByteArray& out, int16_t fields);
void Null(QByteArray& out);
void Int16(QByteArray& out, int16_t v);
void Int32(QByteArray& out, int32_t v);
void Float8(QByteArray& out, double v);
void Bool(QByteArray& out, bool v);
void Char(QByteArray& out, char v);  // the one-byte "char"
void Text(QByteArray& out, const QByteArray& utf8);
void Time(QByteArray& out, qint64 unixSeconds);  // timestamptz
}  // namespace CopyBinary

/*
 * Wraps one libpq connection. Connect opens it and silences notices. Exec runs a single statement
 * with text parameters and returns either the rows or the error text. CopyBegin, CopyPut and
 * CopyEnd stream COPY FROM STDIN data, which Copy does in one call. Identifier and Literal quote
 * through the server's escaping. Only failures record a SQLSTATE (KeepState), and it is kept until
 * the next failure. CopyBinary builds the binary COPY stream: a head, rows of length-prefixed
 * big-endian fields, and an end marker.
 */
#include "tools/archive/archivedb.h"

#include <QtEndian>
#include <cstring>
#include <vector>

#include "platform/secretmemory.h"

TArchiveDb::~TArchiveDb() {
  if (fConn) PQfinish(fConn);
}

QString TArchiveDb::LastError() const {
  return fConn ? QString::fromUtf8(PQerrorMessage(fConn)).trimmed() : QStringLiteral("not connected");
}

bool TArchiveDb::Connect(const QString& url, QString* error) {
  // Connecting again closes the previous connection first.
  if (fConn) PQfinish(fConn);
  QByteArray conninfo = url.toUtf8();
  // PQconnectdb returns a connection object even when connecting fails, so LastError can read its
  // message and the destructor frees it.
  fConn = PQconnectdb(conninfo.constData());
  WipeBytes(conninfo);  // it may hold a password
  if (PQstatus(fConn) != CONNECTION_OK) {
    if (error) *error = QStringLiteral("cannot connect to the archive database: ") + LastError();
    return false;
  }
  // Warnings of IF NOT EXISTS and the like are not for the user.
  PQsetNoticeProcessor(
      fConn, [](void*, const char*) {}, nullptr);
  // Lowers what the server reports so routine notices never arrive.
  return Exec("SET client_min_messages TO warning", {}, nullptr, error);
}

bool TArchiveDb::Exec(const char* sql, const QStringList& params, TArchiveResult* result, QString* error) {
  std::vector<QByteArray> values;
  values.reserve(params.size());
  std::vector<const char*> pointers;
  for (const QString& p : params) values.push_back(p.toUtf8());
  // A null QString becomes a null pointer, which the server takes as SQL NULL. An empty but
  // non-null one is an empty string. values holds the UTF-8 bytes until PQexecParams returns.
  for (int i = 0; i < params.size(); ++i) pointers.push_back(params[i].isNull() ? nullptr : values[i].constData());
  // No parameter types are given, so casts in the SQL text, such as $1::integer, decide them. The
  // final 0 asks for results as text.
  PGresult* r = PQexecParams(fConn, sql, int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
  // Only these two statuses count as success, so a COPY started through Exec is reported as a
  // failure.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    KeepState(r);
    if (error) *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return false;
  }
  // The result takes ownership and clears the PGresult when its last copy goes.
  if (result)
    *result = TArchiveResult(r);
  else
    PQclear(r);
  return true;
}

bool TArchiveDb::Copy(const QString& copySql, const QByteArray& rows, QString* error) {
  if (!CopyBegin(copySql, error)) return false;
  return CopyEnd(CopyPut(rows), error);
}

bool TArchiveDb::CopyBegin(const QString& copySql, QString* error) {
  // Success means the server now waits for COPY data. The result is cleared either way.
  PGresult* r = PQexec(fConn, copySql.toUtf8().constData());
  const bool started = PQresultStatus(r) == PGRES_COPY_IN;
  if (!started && error) *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  PQclear(r);
  return started;
}

bool TArchiveDb::CopyPut(const QByteArray& rows) {
  // Rows go in 1 MiB pieces because PQputCopyData takes an int length. A 2.5 MiB stream takes 3
  // calls, and any return but 1 stops it.
  constexpr qsizetype kChunk = 1 << 20;
  for (qsizetype at = 0; at < rows.size(); at += kChunk)
    if (PQputCopyData(fConn, rows.constData() + at, int(std::min(kChunk, rows.size() - at))) != 1) return false;
  return true;
}

bool TArchiveDb::CopyEnd(bool sent, QString* error) {
  // An error message makes the server abort the COPY instead of keeping the rows sent so far.
  if (PQputCopyEnd(fConn, sent ? nullptr : "sending the rows failed") != 1) {
    if (error) *error = LastError();
    return false;
  }
  bool ok = true;
  PGresult* r;
  // Every pending result is read until null before the connection can take another command. Only
  // the first failure's message and state are kept.
  while ((r = PQgetResult(fConn)) != nullptr) {
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      if (ok) KeepState(r);
      if (ok && error) *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
      ok = false;
    }
    PQclear(r);
  }
  // For an abandoned COPY whose results showed no failure, the connection's message is reported.
  if (!sent && ok && error) *error = LastError();
  return ok && sent;
}

QString TArchiveDb::Identifier(const QString& name) const {
  const QByteArray utf8 = name.toUtf8();
  // The quoted text is allocated by libpq and must be released with PQfreemem, not free.
  char* quoted = PQescapeIdentifier(fConn, utf8.constData(), size_t(utf8.size()));
  const QString out = QString::fromUtf8(quoted);
  PQfreemem(quoted);
  return out;
}

QString TArchiveDb::Literal(const QString& value) const {
  const QByteArray utf8 = value.toUtf8();
  char* quoted = PQescapeLiteral(fConn, utf8.constData(), size_t(utf8.size()));
  const QString out = QString::fromUtf8(quoted);
  PQfreemem(quoted);
  return out;
}

namespace CopyBinary {

namespace {

template <typename T>
void Put(QByteArray& out, T v) {
  // COPY binary numbers are big-endian, whatever the host's byte order.
  const T big = qToBigEndian(v);
  out.append(reinterpret_cast<const char*>(&big), sizeof big);
}

}  // namespace

// The format's fixed signature, then 8 zero bytes: a 32-bit flags field and a 32-bit
// header-extension length.
QByteArray Head() { return QByteArray("PGCOPY\n\377\r\n\0", 11) + QByteArray(8, '\0'); }
// A field count of -1 marks the end of the stream.
void End(QByteArray& out) { Put<int16_t>(out, -1); }
void Row(QByteArray& out, int16_t fields) { Put(out, fields); }
// A length of -1 stands for NULL, with no bytes after it.
void Null(QByteArray& out) { Put<int32_t>(out, -1); }
void Int16(QByteArray& out, int16_t v) {
  Put<int32_t>(out, 2);
  Put(out, v);
}
void Int32(QByteArray& out, int32_t v) {
  Put<int32_t>(out, 4);
  Put(out, v);
}
void Float8(QByteArray& out, double v) {
  // The double's bits are copied into an integer so Put can reorder its bytes.
  quint64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  Put<int32_t>(out, 8);
  Put(out, bits);
}
void Bool(QByteArray& out, bool v) { Char(out, v ? 1 : 0); }
void Char(QByteArray& out, char v) {
  Put<int32_t>(out, 1);
  out += v;
}
void Text(QByteArray& out, const QByteArray& utf8) {
  Put<int32_t>(out, int32_t(utf8.size()));
  out += utf8;
}
void Time(QByteArray& out, qint64 unixSeconds) {
  constexpr qint64 k2000 = 946684800;  // the server counts microseconds from 2000-01-01 UTC
  Put<int32_t>(out, 8);
  // Example: unixSeconds 946684801 is one second past the server's epoch and is written as
  // 1000000.
  Put<qint64>(out, (unixSeconds - k2000) * 1000000);
}

}  // namespace CopyBinary

#pragma once
// The HTTP client behind the XML-RPC calls: posts a list of lines as an
// HTTP/1.0 form post and returns the answer body. Transport failures
// (no connection, time-out, HTTP error status) are thrown as ENvHttpError.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

class ENvHttpError : public std::runtime_error {
 public:
  ENvHttpError(const QString& aMessage, int aStatus = 0);
  int Status() const { return fStatus; }  // HTTP status, 0 for connection-level failures
 private:
  int fStatus;
};

struct TNvHttpOptions {
  int ConnectTimeoutMs = 10000;
  int CallTimeoutMs = 30000;
  // Plain http to another machine; https (certificates checked) otherwise.
  bool AllowPlainHttp = false;
};

// The body the form post sends for these lines: in a line holding "=", the
// text after the first "=" is form-encoded; the lines are joined with "&"
// and white space around the whole text is removed. Text is 8-bit ANSI.
QByteArray BuildFormBody(const QStringList& aLines);

// Posts BuildFormBody(aLines) to aUrl with the content type
// "application/x-www-form-urlencoded" and returns the answer body.
QByteArray PostFormLines(const QString& aUrl, const QStringList& aLines, const TNvHttpOptions& aOptions);

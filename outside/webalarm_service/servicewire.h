#pragma once
// What the web alarm service reads and writes on the wire: the form-posted
// XML-RPC request, the escaped enciphered payload, the line-based request
// text inside it, and the XML-RPC answers.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct TRpcCallRequest {
  QString Method;      // the XML-RPC method name
  QStringList Params;  // the string parameters, in order
};

// Splits the posted body into the lines the client joined with "&", undoing
// the form encoding of lines that hold "=", and reads the method call out of
// them. False with aError set when the body is not such a call.
bool ParseRpcCall(const QByteArray& aBody, TRpcCallRequest& aOut, QString& aError);

// "%XX" (either case) back to bytes; everything else copied.
QByteArray UnescapePayload(const QString& aText);
// Base64 text with "+", "=" and "/" escaped, plus an escaped line feed at the
// end: the client decoder drops a final plain character and skips line feeds.
QString EscapePayload(const QString& aBase64);

// The line-based request: ":name: value" lines, list lines ":name:" followed
// by "- value" items. Quoted values lose their quotes.
struct TLineRequest {
  QString Method;
  QHash<QString, QString> Values;
  QHash<QString, QStringList> Lists;
  QString Value(const QString& aName) const { return Values.value(aName); }
};
bool ParseLineRequest(const QString& aText, TLineRequest& aOut, QString& aError);

// The answer text: "---" then ":name: value" per tag, CR LF after each line.
QString BuildLineAnswer(const QList<QPair<QString, QString>>& aTags);

QByteArray BuildArrayAnswer(const QString& aStatus, const QString& aPayload);
QByteArray BuildFaultAnswer(int aCode, const QString& aText);

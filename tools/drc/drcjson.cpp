/*
 * Builds one JSON object line piece by piece: each Add first writes a separator and the quoted key
 * through Key, then appends the value in its JSON form to fBody, and Text wraps the body in
 * braces. Keys are never checked for duplicates, so adding the same key twice writes it twice.
 */
#include "tools/drc/drcjson.h"

#include <cmath>

#include <QLocale>

void TJsonLine::Key(const char* key) {
  // A comma goes before every key but the first, so "a" then "b" gives "a":1, "b":2 inside the
  // braces.
  if (!fBody.isEmpty()) fBody += ", ";
  fBody += Quote(QString::fromUtf8(key));
  fBody += ':';
}

QByteArray TJsonLine::Quote(const QString& text) {
  QByteArray out = "\"";
  for (QChar c : text) {
    const char16_t u = c.unicode();
    switch (u) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20)
          out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
        else
          out += QString(c).toUtf8();
    }
  }
  out += '"';
  return out;
}

QByteArray TJsonLine::Number(double value) {
  // NaN and the infinities have no JSON number form, so they are written as null.
  if (!std::isfinite(value)) return "null";
  // Writes the fewest digits that read back to the same double, e.g. 0.1 gives 0.1 rather than
  // 0.10000000000000001.
  return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

TJsonLine& TJsonLine::Add(const char* key, const QString& value) {
  Key(key);
  fBody += Quote(value);
  return *this;
}

TJsonLine& TJsonLine::Add(const char* key, bool value) {
  Key(key);
  fBody += value ? "true" : "false";
  return *this;
}

TJsonLine& TJsonLine::Add(const char* key, qint64 value) {
  Key(key);
  fBody += QByteArray::number(value);
  return *this;
}

TJsonLine& TJsonLine::Add(const char* key, double value) {
  Key(key);
  fBody += Number(value);
  return *this;
}

// The text is inserted unchecked, so the caller must pass valid JSON, such as another TJsonLine's
// Text.
TJsonLine& TJsonLine::AddRaw(const char* key, const QByteArray& json) {
  Key(key);
  fBody += json;
  return *this;
}

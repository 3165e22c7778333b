/*
 * Converts between the web alarm wire formats. A form-posted body is split into lines at bare "&",
 * the value after each line's first "=" is percent-decoded, and the rejoined text is scanned once
 * for the XML-RPC method name and string parameters. The enciphered payload is percent-escaped in
 * both directions, and the deciphered text is read as "---" followed by parameter and list lines.
 * Answers are built either as line text or as XML-RPC array and fault documents.
 */
#include "outside/webalarm_service/servicewire.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include "nvlib/xmlrpc/xmltext.h"

namespace {

// Returns -1 for any non-hex character, which lets the caller leave a bad escape as it stands.
int HexValue(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

QString XmlEscape(const QString& aText) { return XmlEscapeText(aText); }

QString Unquote(const QString& aText) {
  // Strips one pair of surrounding double quotes; a lone '"' stays.
  if (aText.size() >= 2 && aText.startsWith(u'"') && aText.endsWith(u'"')) return aText.mid(1, aText.size() - 2);
  return aText;
}

}  // namespace

QByteArray UnescapePayload(const QString& aText) {
  QByteArray out;
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const QChar c = aText.at(i);
    // A '%' only counts when two hex digits follow it: "%2b" gives '+', while "%2" or "%zz" is
    // copied unchanged.
    if (c == u'%' && i + 2 < aText.size() && HexValue(aText.at(i + 1)) >= 0 && HexValue(aText.at(i + 2)) >= 0) {
      out += char(HexValue(aText.at(i + 1)) * 16 + HexValue(aText.at(i + 2)));
      i += 2;
    } else {
      out += c.toLatin1();
    }
  }
  return out;
}

QString EscapePayload(const QString& aBase64) {
  QString out;
  for (QChar c : aBase64) {
    if (c == u'+')
      out += QStringLiteral("%2B");
    else if (c == u'=')
      out += QStringLiteral("%3D");
    else if (c == u'/')
      out += QStringLiteral("%2F");
    else
      out += c;
  }
  // Example: "ab+/=" becomes "ab%2B%2F%3D%0A".
  return out + QStringLiteral("%0A");
}

namespace {

// The body's lines, split at every "&" that does not begin an entity
// reference: an escaped value ("A&amp;B") holds "&" of its own.
bool StartsReference(const QByteArray& aBody, qsizetype aAt) {
  qsizetype j = aAt + 1;
  // At most eleven characters after '&' are examined, so a reference must close with ';' within
  // that window. "&amp;", "&#38;" and "&#x26;" qualify, while "&sid=1" does not.
  const qsizetype end = std::min(aBody.size(), aAt + 12);
  // The extra '\0' test is needed because strchr also finds a set's terminating zero.
  auto in = [&](const char* set) { return j < end && std::strchr(set, aBody.at(j)) && aBody.at(j) != '\0'; };
  const char* digits = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (in("#")) {
    ++j;
    digits = "0123456789";
    if (in("xX")) {
      ++j;
      digits = "0123456789abcdefABCDEF";
    }
  } else if (!in("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    return false;
  }
  const qsizetype first = j;
  while (in(digits)) ++j;
  // At least one name or digit character must come before the ';'.
  return j > first && j < end && aBody.at(j) == ';';
}

QList<QByteArray> SplitBodyLines(const QByteArray& aBody) {
  QList<QByteArray> parts;
  qsizetype start = 0;
  for (qsizetype i = 0; i < aBody.size(); ++i) {
    if (aBody.at(i) != '&' || StartsReference(aBody, i)) continue;
    parts << aBody.mid(start, i - start);
    start = i + 1;
  }
  // The tail after the last split is always added, so an empty body gives one empty line and
  // "a=1&b=2" gives "a=1" and "b=2".
  parts << aBody.mid(start);
  return parts;
}

// Where a value's character data ends: the next "<" outside CDATA sections.
qsizetype ValueEnd(const QString& aDoc, qsizetype aFrom) {
  static const QLatin1StringView kOpen("<![CDATA[");
  qsizetype i = aFrom;
  for (;;) {
    const qsizetype lt = aDoc.indexOf(u'<', i);
    // Returns the first '<' that does not open a CDATA section, skipping whole sections. It
    // returns -1 when there is no such '<' or when a section never closes.
    if (lt < 0 || !QStringView(aDoc).mid(lt).startsWith(kOpen)) return lt;
    const qsizetype close = aDoc.indexOf(QLatin1StringView("]]>"), lt + kOpen.size());
    if (close < 0) return -1;
    i = close + 3;
  }
}

}  // namespace

bool ParseRpcCall(const QByteArray& aBody, TRpcCallRequest& aOut, QString& aError) {
  aOut = TRpcCallRequest();
  QStringList lines;
  for (const QByteArray& part : SplitBodyLines(aBody)) {
    QByteArray line = part;
    const qsizetype eq = line.indexOf('=');
    // Only the text after the first '=' is percent-decoded; the name part stays as sent.
    if (eq >= 0) line = line.left(eq + 1) + UnescapePayload(QString::fromLatin1(line.mid(eq + 1)));
    lines << QString::fromLatin1(line);
  }
  const QString doc = lines.join(u'\n');
  static const QRegularExpression kMethod(QStringLiteral("<methodName>([^<]*)</methodName>"));
  const QRegularExpressionMatch m = kMethod.match(doc);
  // Both the methodCall tag and a methodName element are required, and the first methodName in the
  // text is taken.
  if (!doc.contains(QStringLiteral("<methodCall>")) || !m.hasMatch()) {
    aError = QStringLiteral("the request is not an XML-RPC method call");
    return false;
  }
  aOut.Method = m.captured(1).trimmed();
  // The parameters, scanned once from left to right (no pattern that could
  // backtrack over long runs of blanks).
  const QStringView d(doc);
  auto skipSpace = [&](qsizetype i) {
    while (i < d.size() && d[i].isSpace()) ++i;
    return i;
  };
  auto take = [&](qsizetype& i, QLatin1StringView tag) {
    if (!d.mid(i).startsWith(tag)) return false;
    i += tag.size();
    return true;
  };
  // Each "<param>" is tried in turn. A parameter whose tags break the expected order, or whose
  // value is neither plain nor <string> (an <int> value, for example), is skipped silently, so
  // Params can hold fewer entries than the call had.
  for (qsizetype at = doc.indexOf(QLatin1StringView("<param>")); at >= 0;
       at = doc.indexOf(QLatin1StringView("<param>"), at + 1)) {
    qsizetype i = skipSpace(at + 7);
    if (!take(i, QLatin1StringView("<value>"))) continue;
    i = skipSpace(i);
    const bool typed = take(i, QLatin1StringView("<string>"));
    const qsizetype lt = ValueEnd(doc, i);
    // An unclosed CDATA section ends the scan and keeps the parameters found so far.
    if (lt < 0) break;
    const QString value = XmlDecodeText(doc.mid(i, lt - i));
    i = lt;
    if (typed && !take(i, QLatin1StringView("</string>"))) continue;
    i = skipSpace(i);
    if (!take(i, QLatin1StringView("</value>"))) continue;
    i = skipSpace(i);
    if (!take(i, QLatin1StringView("</param>"))) continue;
    aOut.Params << value;
    // The next search starts just after this parameter's closing tag.
    at = i - 1;
  }
  // Only the method is needed for success; a call with zero parameters still returns true.
  return true;
}

bool ParseLineRequest(const QString& aText, TLineRequest& aOut, QString& aError) {
  aOut = TLineRequest();
  static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
  // Empty lines are dropped, and CR LF, CR or LF each end a line.
  const QStringList lines = aText.split(kBreak, Qt::SkipEmptyParts);
  if (lines.isEmpty() || lines.first() != QStringLiteral("---")) {
    aError = QStringLiteral("the request text does not start with ---");
    return false;
  }
  QString currentList;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& line = lines.at(i);
    if (line.startsWith(QStringLiteral("- "))) {
      if (currentList.isEmpty()) {
        aError = QStringLiteral("list item outside a list: %1").arg(line);
        return false;
      }
      aOut.Lists[currentList] << Unquote(line.mid(2));
      continue;
    }
    if (!line.startsWith(u':')) {
      aError = QStringLiteral("not a parameter line: %1").arg(line);
      return false;
    }
    const qsizetype p = line.indexOf(QStringLiteral(": "));
    // A ":name:" line with a non-empty name opens a list, replacing any earlier list of that name.
    // "::" is an error.
    if (p < 0 && line.endsWith(u':') && line.size() > 2) {
      currentList = line.mid(1, line.size() - 2);
      aOut.Lists.insert(currentList, {});
      continue;
    }
    if (p < 0) {
      aError = QStringLiteral("not a parameter line: %1").arg(line);
      return false;
    }
    // A scalar line ends the current list. The name stops at the first ": ", so ":a: b: c" gives
    // name "a" and value "b: c".
    currentList.clear();
    const QString name = line.mid(1, p - 1);
    const QString value = Unquote(line.mid(p + 2));
    // The method line may repeat and the last one counts, while for other names the first value is
    // kept.
    if (name == QStringLiteral("method"))
      aOut.Method = value;
    else if (!aOut.Values.contains(name))
      aOut.Values.insert(name, value);
  }
  if (aOut.Method.isEmpty()) {
    aError = QStringLiteral("the request names no method");
    return false;
  }
  return true;
}

QString BuildLineAnswer(const QList<QPair<QString, QString>>& aTags) {
  QString text = QStringLiteral("---\r\n");
  for (const auto& tag : aTags) {
    QString value = tag.second;
    // Line breaks inside values become spaces so that each tag stays on one line. Tag names are
    // used as given.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    text += u':' + tag.first + QStringLiteral(": ") + value + QStringLiteral("\r\n");
  }
  return text;
}

QByteArray BuildArrayAnswer(const QString& aStatus, const QString& aPayload) {
  const QString xml = QStringLiteral(
                          "<?xml version=\"1.0\"?>\r\n"
                          "<methodResponse>\r\n"
                          "<params>\r\n"
                          "<param>\r\n"
                          "<value><array><data>\r\n"
                          "<value><string>%1</string></value>\r\n"
                          "<value><string>%2</string></value>\r\n"
                          "</data></array></value>\r\n"
                          "</param>\r\n"
                          "</params>\r\n"
                          "</methodResponse>\r\n")
                          .arg(XmlEscape(aStatus), XmlEscape(aPayload));
  // toLatin1 turns characters outside Latin-1 into '?'.
  return xml.toLatin1();
}

QByteArray BuildFaultAnswer(int aCode, const QString& aText) {
  const QString xml = QStringLiteral(
                          "<?xml version=\"1.0\"?>\r\n"
                          "<methodResponse>\r\n"
                          "<fault>\r\n"
                          "<value><struct>\r\n"
                          "<member><name>faultCode</name><value><i4>%1</i4></value></member>\r\n"
                          "<member><name>faultString</name><value><string>%2</string></value></member>\r\n"
                          "</struct></value>\r\n"
                          "</fault>\r\n"
                          "</methodResponse>\r\n")
                          .arg(aCode)
                          .arg(XmlEscape(aText));
  // The code is written as an i4 integer.
  return xml.toLatin1();
}

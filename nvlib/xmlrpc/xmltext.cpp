/*
 * Converts text to and from XML character data. XmlEscapeText replaces the five special
 * characters. XmlDecodeText walks the text once, copying CDATA contents verbatim and resolving
 * references through EntityChar, so the escaped form of any text decodes back to that text.
 */
#include "nvlib/xmlrpc/xmltext.h"

QString XmlEscapeText(const QString& aText) {
  QString out;
  out.reserve(aText.size());
  for (QChar c : aText) {
    switch (c.unicode()) {
      case '&':
        out += QLatin1String("&amp;");
        break;
      case '<':
        out += QLatin1String("&lt;");
        break;
      case '>':
        out += QLatin1String("&gt;");
        break;
      case '"':
        out += QLatin1String("&quot;");
        break;
      case '\'':
        out += QLatin1String("&apos;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The character of the reference aName ("amp", "#38", "#x26"); false when
// it names none.
bool EntityChar(QStringView aName, QString& aOut) {
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& n : kNamed)
    if (aName == QLatin1String(n.name)) {
      aOut = QChar(QLatin1Char(n.c));
      return true;
    }
  if (aName.size() < 2 || aName.front() != u'#') return false;
  bool ok = false;
  const bool hex = aName.at(1) == u'x' || aName.at(1) == u'X';
  // "#38" is read as decimal and "#x26" as hex; 0 and anything past 0x10FFFF are refused.
  const uint code = aName.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
  if (!ok || code == 0 || code > 0x10FFFF) return false;
  const char32_t c = code;
  // fromUcs4 writes code points above 0xFFFF as a surrogate pair.
  aOut = QString::fromUcs4(&c, 1);
  return true;
}

}  // namespace

QString XmlDecodeText(const QString& aText) {
  static const QLatin1String kCDataOpen("<![CDATA[");
  static const QLatin1String kCDataClose("]]>");
  QString out;
  out.reserve(aText.size());
  qsizetype i = 0;
  while (i < aText.size()) {
    if (aText.at(i) == u'<' && QStringView(aText).mid(i).startsWith(kCDataOpen)) {
      const qsizetype start = i + kCDataOpen.size();
      const qsizetype end = aText.indexOf(kCDataClose, start);
      if (end >= 0) {
        out += QStringView(aText).mid(start, end - start);
        // CDATA content is copied without reference decoding; an unterminated section falls
        // through, and its "<" is copied as plain text.
        i = end + kCDataClose.size();
        continue;
      }
    }
    if (aText.at(i) == u'&') {
      const qsizetype semi = aText.indexOf(u';', i + 1);
      QString c;
      // The ";" must lie within 10 characters of the "&". The index then jumps past it, so
      // "&amp;lt;" gives "&lt;" rather than "<".
      if (semi > i && semi - i <= 10 && EntityChar(QStringView(aText).mid(i + 1, semi - i - 1), c)) {
        out += c;
        i = semi + 1;
        continue;
      }
    }
    out += aText.at(i);
    ++i;
  }
  return out;
}

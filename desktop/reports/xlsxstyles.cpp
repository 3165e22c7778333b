/*
 * Adds a custom number format, and a cell format that uses it, to a styles part by editing its
 * text with regular expressions rather than parsing it. AddNumberFormatStyle takes the next free
 * format id and appends a numFmt to numFmts and an xf to cellXfs, creating a list in schema order
 * when it is missing and updating its count. It returns the new xf's index, the value a cell's s
 * attribute takes. MinimalStylesXml supplies a style sheet holding one entry in each base list.
 */
#include "desktop/reports/xlsxstyles.h"

#include <QRegularExpression>

namespace {
// MaxFormatId starts one below this, so a sheet with no custom formats gets 164 first.
constexpr int kFirstCustomFormat = 164;  // ids below are the built-in formats

// '&' is replaced first so the entities added after it are not escaped again.
QString EscapeAttr(QString s) {
  return s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
      .replace(QLatin1Char('"'), QLatin1String("&quot;"))
      .replace(QLatin1Char('<'), QLatin1String("&lt;"));
}

// Position just after the start tag of element name ("<name ...>"), or -1;
// selfClosing tells whether the tag was "<name/>".
int AfterStartTag(const QString& xml, const QString& name, bool& selfClosing, int& tagStart) {
  // The lookahead stops a search for "fonts" from matching a longer name; the first match in the
  // text is taken, with or without a prefix.
  const QRegularExpression re(QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?%1(?=[\\s/>])[^>]*?(/?)>").arg(name));
  const auto m = re.match(xml);
  if (!m.hasMatch()) return -1;
  selfClosing = !m.captured(1).isEmpty();
  tagStart = int(m.capturedStart());
  return int(m.capturedEnd());
}

// "<x:styleSheet" gives "x:"; a default namespace gives an empty prefix.
QString Prefix(const QString& xml) {
  const QRegularExpression re(QStringLiteral("<([A-Za-z_][\\w.-]*:)?styleSheet[\\s>]"));
  const auto m = re.match(xml);
  return m.hasMatch() ? m.captured(1) : QString();
}

// Counts the child start tags themselves rather than trusting the list's count attribute, so the
// new index holds even when count is stale.
int CountOf(const QString& xml, const QString& prefix, const QString& child, int from, int to) {
  const QRegularExpression re(QStringLiteral("<%1%2[\\s/>]").arg(QRegularExpression::escape(prefix), child));
  int n = 0;
  for (auto it = re.globalMatch(xml.mid(from, to - from)); it.hasNext(); it.next()) ++n;
  return n;
}

void SetCount(QString& xml, int tagStart, int tagEnd, int count) {
  QString tag = xml.mid(tagStart, tagEnd - tagStart);
  static const QRegularExpression countRe(QStringLiteral("\\scount=\"[^\"]*\""));
  const QString attr = QStringLiteral(" count=\"%1\"").arg(count);
  if (tag.contains(countRe))
    tag.replace(countRe, attr);
  else
    tag.insert(tag.indexOf(QRegularExpression(QStringLiteral("[\\s/>]")), 1), attr);
  xml.replace(tagStart, tagEnd - tagStart, tag);
}

// Appends entry to the list element name (created before beforeName when
// absent); answers the index of the entry in the list.
int AppendToList(QString& xml, const QString& prefix, const QString& name, const QString& child, const QString& entry,
                 const QStringList& beforeNames) {
  bool selfClosing = false;
  int tagStart = -1;
  const int after = AfterStartTag(xml, name, selfClosing, tagStart);
  // A missing list goes before the first of beforeNames present, or else before the closing
  // styleSheet tag; with neither, nothing changes and -1 is returned.
  if (after < 0) {
    int at = -1;
    for (const QString& b : beforeNames) {
      bool sc = false;
      int start = -1;
      if (AfterStartTag(xml, b, sc, start) >= 0) {
        at = start;
        break;
      }
    }
    if (at < 0) at = xml.lastIndexOf(QStringLiteral("</%1styleSheet>").arg(prefix));
    if (at < 0) return -1;
    xml.insert(at, QStringLiteral("<%1%2 count=\"1\">%3</%1%2>").arg(prefix, name, entry));
    return 0;
  }
  if (selfClosing) {
    const QString open = QStringLiteral("<%1%2 count=\"1\">%3</%1%2>").arg(prefix, name, entry);
    xml.replace(tagStart, after - tagStart, open);
    return 0;
  }
  const QString close = QStringLiteral("</%1%2>").arg(prefix, name);
  const int end = xml.indexOf(close, after);
  if (end < 0) return -1;
  // The number of existing children is the new entry's zero-based index: 3 xf entries give index 3
  // and count 4.
  const int index = CountOf(xml, prefix, child, after, end);
  xml.insert(end, entry);
  // The entry was inserted after the start tag, so tagStart and after still point at that tag.
  SetCount(xml, tagStart, after, index + 1);
  return index;
}

int MaxFormatId(const QString& xml) {
  static const QRegularExpression re(QStringLiteral("numFmtId=\"(\\d+)\""));
  int id = kFirstCustomFormat - 1;
  // Every numFmtId in the sheet counts, including those in xf entries, so the new id is above any
  // id in use: ids 0, 14 and 165 give 166.
  for (auto it = re.globalMatch(xml); it.hasNext();) id = std::max(id, it.next().captured(1).toInt());
  return id;
}

}  // namespace

int AddNumberFormatStyle(QByteArray& stylesXml, const QString& formatCode, QString* error) {
  QString xml = QString::fromUtf8(stylesXml);
  if (!xml.contains(QRegularExpression(QStringLiteral("<([A-Za-z_][\\w.-]*:)?styleSheet[\\s>]")))) {
    if (error) *error = QStringLiteral("the workbook's style sheet cannot be read");
    return -1;
  }
  const QString p = Prefix(xml);
  // The list order of the schema has numFmts first, so the new list goes before fonts or any later
  // list present.
  const int id = MaxFormatId(xml) + 1;
  // The list order of the schema: numFmts, fonts, fills, borders, cellStyleXfs, cellXfs, ...
  if (AppendToList(
          xml, p, QStringLiteral("numFmts"), QStringLiteral("numFmt"),
          QStringLiteral("<%1numFmt numFmtId=\"%2\" formatCode=\"%3\"/>").arg(p).arg(id).arg(EscapeAttr(formatCode)),
          {QStringLiteral("fonts"), QStringLiteral("fills"), QStringLiteral("borders"), QStringLiteral("cellStyleXfs"),
           QStringLiteral("cellXfs")}) < 0) {
    if (error) *error = QStringLiteral("the workbook's style sheet cannot take a number format");
    return -1;
  }
  // The new xf uses entry 0 of fonts, fills, borders and cellStyleXfs, entries that
  // MinimalStylesXml provides.
  const int index = AppendToList(
      xml, p, QStringLiteral("cellXfs"), QStringLiteral("xf"),
      QStringLiteral(
          "<%1xf numFmtId=\"%2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>")
          .arg(p)
          .arg(id),
      {QStringLiteral("cellStyles"), QStringLiteral("dxfs"), QStringLiteral("tableStyles"), QStringLiteral("colors"),
       QStringLiteral("extLst")});
  if (index < 0) {
    if (error) *error = QStringLiteral("the workbook's style sheet cannot take a cell format");
    return -1;
  }
  // stylesXml changes only here, so a failure after numFmts was added leaves the caller's bytes as
  // they were.
  stylesXml = xml.toUtf8();
  return index;
}

// Has no numFmts list, so the first AddNumberFormatStyle creates one before fonts; the new xf then
// lands at index 1 in cellXfs.
QByteArray MinimalStylesXml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "</styleSheet>";
}

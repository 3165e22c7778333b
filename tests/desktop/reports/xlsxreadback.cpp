/*
 * Unpacks an .xlsx with QuaZip into parts keyed by entry name and reads back the cells of a named
 * sheet. The sheet name is looked up in xl/workbook.xml, its relationship id is mapped through
 * xl/_rels/workbook.xml.rels to a part path, and that part is read with shared strings from
 * xl/sharedStrings.xml. The other helpers reuse ReadParts and SheetPart for the cell order and for
 * the style sheet's number formats. A missing part yields empty bytes, so failures show up as
 * empty results rather than errors.
 */
#include "tests/desktop/reports/xlsxreadback.h"

#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

QMap<QString, TReadPart> ReadParts(const QString& xlsx) {
  QMap<QString, TReadPart> parts;
  QuaZip zip(xlsx);
  // A file that cannot be opened as a zip gives an empty map.
  if (!zip.open(QuaZip::mdUnzip)) return parts;
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    QuaZipFileInfo64 info;
    zip.getCurrentFileInfo(&info);
    TReadPart p;
    p.crc = info.crc;
    {
      QuaZipFile f(&zip);
      int method = 0, level = 0;
      // Opened raw, the entry yields its stored compressed bytes without inflating them, and
      // method and level receive how it was packed.
      f.open(QIODevice::ReadOnly, &method, &level, true);
      p.raw = f.readAll();
    }
    {
      // A second handle on the same current entry reads the inflated data; each handle sits in its
      // own scope so it closes before the next one opens.
      QuaZipFile f(&zip);
      f.open(QIODevice::ReadOnly);
      p.data = f.readAll();
    }
    parts.insert(info.name, p);
  }
  return parts;
}

namespace {
QString SheetPart(const QMap<QString, TReadPart>& parts, const QString& sheet) {
  QString relId;
  QXmlStreamReader wb(parts.value(QStringLiteral("xl/workbook.xml")).data);
  while (!wb.atEnd()) {
    wb.readNext();
    // The id is matched by local name over all attributes, so its namespace prefix does not
    // matter.
    if (wb.isStartElement() && wb.name() == u"sheet" && wb.attributes().value(QLatin1String("name")) == sheet)
      for (const auto& a : wb.attributes())
        if (a.name() == u"id") relId = a.value().toString();
  }
  QXmlStreamReader rels(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")).data);
  while (!rels.atEnd()) {
    rels.readNext();
    if (rels.isStartElement() && rels.attributes().value(QLatin1String("Id")) == relId)
      return QStringLiteral("xl/") + rels.attributes().value(QLatin1String("Target")).toString();
  }
  return {};
}

QStringList SharedStrings(const QMap<QString, TReadPart>& parts) {
  QStringList out;
  QXmlStreamReader r(parts.value(QStringLiteral("xl/sharedStrings.xml")).data);
  while (!r.atEnd()) {
    r.readNext();
    // Each si opens a new entry and every t inside it, including rich-text runs, is appended to
    // it, so list index i is shared string i.
    if (r.isStartElement() && r.name() == u"si") out.append(QString());
    if (r.isStartElement() && r.name() == u"t") out.last() += r.readElementText();
  }
  return out;
}
}  // namespace

QMap<QString, TReadCell> ReadSheetCells(const QString& xlsx, const QString& sheet) {
  QMap<QString, TReadCell> cells;
  const auto parts = ReadParts(xlsx);
  const QStringList shared = SharedStrings(parts);
  QXmlStreamReader r(parts.value(SheetPart(parts, sheet)).data);
  QString ref, type;
  TReadCell cell;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"c") {
      // Every c start element resets the reference, the type and the cell, so nothing carries over
      // from the cell before it.
      ref = r.attributes().value(QLatin1String("r")).toString();
      type = r.attributes().value(QLatin1String("t")).toString();
      cell = TReadCell{};
      cell.style = r.attributes().value(QLatin1String("s")).toString();
    } else if (r.isStartElement() && r.name() == u"v") {
      const QString v = r.readElementText();
      // For type s the value is an index into the shared strings; an index out of range gives
      // empty text.
      if (type == u"s")
        cell.text = shared.value(v.toInt());
      else {
        cell.text = v;
        // A cell is numeric only when t is absent or "n"; any other type keeps just its text.
        cell.isNumber = type.isEmpty() || type == u"n";
      }
    } else if (r.isStartElement() && r.name() == u"t") {
      // Inline strings carry their text in is/t, which is appended here, so isNumber stays false
      // for them.
      cell.text += r.readElementText();
    } else if (r.isEndElement() && r.name() == u"c") {
      // Cells are stored when their c element closes; a duplicate reference keeps the last one.
      cells.insert(ref, cell);
    }
  }
  return cells;
}

QStringList ReadCellOrder(const QString& xlsx, const QString& sheet) {
  QStringList out;
  const auto parts = ReadParts(xlsx);
  QXmlStreamReader r(parts.value(SheetPart(parts, sheet)).data);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"c") out.append(r.attributes().value(QLatin1String("r")).toString());
  }
  return out;
}

QString DateTimeFormatOf(const QString& xlsx, const QString& style) {
  const auto parts = ReadParts(xlsx);
  QByteArray styles;
  for (auto it = parts.begin(); it != parts.end(); ++it)
    if (it.key().endsWith("styles.xml")) styles = it->data;
  QMap<QString, QString> formats;  // numFmtId -> code
  QStringList xfFormats;           // cellXfs entries in order
  bool inCellXfs = false;
  QXmlStreamReader r(styles);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"numFmt")
      formats.insert(r.attributes().value("numFmtId").toString(), r.attributes().value("formatCode").toString());
    if (r.isStartElement() && r.name() == u"cellXfs") inCellXfs = true;
    if (r.isEndElement() && r.name() == u"cellXfs") inCellXfs = false;
    // Only xf elements inside cellXfs are counted, so cellStyleXfs does not shift the index; style
    // "3" is the fourth of them.
    if (inCellXfs && r.isStartElement() && r.name() == u"xf") xfFormats << r.attributes().value("numFmtId").toString();
  }
  bool ok = false;
  const int index = style.toInt(&ok);
  // Only numFmt elements declared in the file are known, so a style that refers to a built-in
  // format id also gives an empty result.
  if (!ok || index < 0 || index >= xfFormats.size()) return {};
  return formats.value(xfFormats[index]);
}

/*
 * Copies a worksheet part from a reader to a writer one token at a time, passing everything
 * through unchanged except the root's direct <sheetData> and <dimension> children. In <sheetData>,
 * each template row is read into a TOrigRow and written back with the pending rows placed among
 * the template rows by row number. Within a row, template cells and new cells are merged by
 * column. The dimension's ref is widened to cover the pending cells. Rows out of order, XML
 * errors, a missing <sheetData> and writer failure each end the merge with *error set.
 */
#include "desktop/reports/xlsxsheetmerge.h"

#include <QBuffer>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

// One reader token saved so it can be written after the reader has moved on; Capture fills only
// the fields its type uses.
struct TXmlToken {
  QXmlStreamReader::TokenType type;
  QString name;  // qualified element name, or the target of a processing instruction
  QXmlStreamAttributes attrs;
  QString text;
  bool cdata = false;
};

// An EndElement needs no data, because the writer closes whichever element is innermost.
TXmlToken Capture(const QXmlStreamReader& r) {
  TXmlToken t{r.tokenType(), {}, {}, {}, false};
  switch (r.tokenType()) {
    case QXmlStreamReader::StartElement:
      t.name = r.qualifiedName().toString();
      t.attrs = r.attributes();
      break;
    case QXmlStreamReader::Characters:
      t.text = r.text().toString();
      t.cdata = r.isCDATA();
      break;
    case QXmlStreamReader::Comment:
      t.text = r.text().toString();
      break;
    case QXmlStreamReader::ProcessingInstruction:
      t.name = r.processingInstructionTarget().toString();
      t.text = r.processingInstructionData().toString();
      break;
    default:
      break;
  }
  return t;
}

void WriteAttrs(QXmlStreamWriter& w, const QXmlStreamAttributes& attrs) {
  for (const auto& a : attrs) w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
}

// Saved tokens must be balanced: each EndElement closes the writer's innermost open element, not a
// named one.
void Replay(QXmlStreamWriter& w, const TXmlToken& t) {
  switch (t.type) {
    case QXmlStreamReader::StartElement:
      w.writeStartElement(t.name);
      WriteAttrs(w, t.attrs);
      break;
    case QXmlStreamReader::EndElement:
      w.writeEndElement();
      break;
    case QXmlStreamReader::Characters:
      if (t.cdata)
        w.writeCDATA(t.text);
      else
        w.writeCharacters(t.text);
      break;
    case QXmlStreamReader::Comment:
      w.writeComment(t.text);
      break;
    case QXmlStreamReader::ProcessingInstruction:
      w.writeProcessingInstruction(t.name, t.text);
      break;
    default:
      break;
  }
}

// Namespace processing is off, so the prefix is stripped as text, e.g. "x:row" gives "row".
QStringView LocalName(QStringView qualified) {
  const auto colon = qualified.indexOf(QLatin1Char(':'));
  return colon < 0 ? qualified : qualified.mid(colon + 1);
}

struct TOrigCell {
  QXmlStreamAttributes attrs;
  std::vector<TXmlToken> inner;  // children of <c>, replayed as read
};

struct TOrigRow {
  QXmlStreamAttributes attrs;
  // Keyed by column, so the merge in WriteRow walks the template cells in ascending column order.
  std::map<int, TOrigCell> cells;
  std::vector<TXmlToken> others;  // non-cell children, kept after the cells
};

// Reads the children of one element (the reader sits on its start) up to and
// including its end, appending every token to out.
void CaptureSubtree(QXmlStreamReader& r, std::vector<TXmlToken>& out) {
  int depth = 1;
  while (depth > 0 && !r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) ++depth;
    if (r.isEndElement()) --depth;
    // The element's own end tag (depth back to 0) is not stored; ReadRow adds an explicit one and
    // ReplayCell writes its own.
    if (depth > 0 || !r.isEndElement()) out.push_back(Capture(r));
  }
}

// Reads one <row> (the reader sits on its start) up to its end.
void ReadRow(QXmlStreamReader& r, TOrigRow& row) {
  row.attrs = r.attributes();
  int lastCol = -1;
  while (!r.atEnd()) {
    r.readNext();
    // Child elements are consumed whole by CaptureSubtree, so the only end tag seen here is the
    // row's own.
    if (r.isEndElement()) break;  // </row>
    if (!r.isStartElement()) continue;
    if (LocalName(r.qualifiedName()) != u"c") {
      // Start tag, subtree and a synthetic end are stored together, so Replay gets a balanced run.
      row.others.push_back(Capture(r));
      CaptureSubtree(r, row.others);
      row.others.push_back({QXmlStreamReader::EndElement, {}, {}, {}, false});
      continue;
    }
    int cr = 0, cc = -1;
    const auto ref = r.attributes().value(QLatin1String("r"));
    // A cell without a readable r takes the column after the previous cell: after a cell in column
    // 2, it goes to column 3.
    if (ref.isEmpty() || !ParseCellRef(ref.toString(), cr, cc)) cc = lastCol + 1;
    lastCol = cc;
    // A repeated column replaces the earlier cell: attributes are overwritten and its children
    // cleared.
    TOrigCell& cell = row.cells[cc];
    cell.attrs = r.attributes();
    cell.inner.clear();
    CaptureSubtree(r, cell.inner);
  }
}

// Shortest digits that read back as the same double; QString::number ignores the locale, so the
// decimal point is always '.'.
QString NumberText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

void WriteNewCell(QXmlStreamWriter& w, const QString& prefix, int row, int col, const TXlsxCellValue& v,
                  const TOrigCell* orig) {
  // An explicit style wins; otherwise the template cell's s is kept, so writing a value over a
  // formatted cell keeps its format.
  const QString style = v.style >= 0 ? QString::number(v.style)
                        : orig       ? orig->attrs.value(QLatin1String("s")).toString()
                                     : QString();
  // NaN and infinities count as no value; the cell is then written with its style only, or not at
  // all.
  const bool number = v.kind == TXlsxCellValue::ckNumber && std::isfinite(v.number);
  const bool text = v.kind == TXlsxCellValue::ckText && !v.text.isEmpty();
  // The template cell has already been consumed in WriteRow, so clearing an unstyled template cell
  // removes it from the row.
  if (!number && !text && style.isEmpty()) return;  // an empty cell without style is no cell
  w.writeStartElement(prefix + QStringLiteral("c"));
  w.writeAttribute(QStringLiteral("r"), CellColumnName(col) + QString::number(row));
  if (!style.isEmpty()) w.writeAttribute(QStringLiteral("s"), style);
  if (number) {
    w.writeTextElement(prefix + QStringLiteral("v"), NumberText(v.number));
  } else if (text) {
    // An inline string puts the text in the cell itself, so no shared string table is needed.
    w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
    w.writeStartElement(prefix + QStringLiteral("is"));
    w.writeStartElement(prefix + QStringLiteral("t"));
    // Text is non-empty here, so front() and back() are valid; without preserve, readers may trim
    // the leading or trailing spaces.
    if (v.text.front().isSpace() || v.text.back().isSpace())
      w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    w.writeCharacters(v.text);
    w.writeEndElement();
    w.writeEndElement();
  }
  w.writeEndElement();
}

// The template cell is written as it was read, with the prefix of the sheetData element.
void ReplayCell(QXmlStreamWriter& w, const QString& prefix, const TOrigCell& cell) {
  w.writeStartElement(prefix + QStringLiteral("c"));
  WriteAttrs(w, cell.attrs);
  for (const auto& t : cell.inner) Replay(w, t);
  w.writeEndElement();
}

// One row: the template's row (if any) with the new cells merged in, or a new row.
void WriteRow(QXmlStreamWriter& w, const QString& prefix, int rowNo, TOrigRow* orig,
              const std::vector<TXlsxCell>* added) {
  w.writeStartElement(prefix + QStringLiteral("row"));
  if (orig) {
    for (const auto& a : orig->attrs) {
      // The spans hint would be stale once cells are added.
      if (added && a.qualifiedName() == u"spans") continue;
      w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    }
  } else {
    // A new row carries only its number.
    w.writeAttribute(QStringLiteral("r"), QString::number(rowNo));
  }
  auto ci = orig ? orig->cells.begin() : std::map<int, TOrigCell>::iterator{};
  const auto ce = orig ? orig->cells.end() : std::map<int, TOrigCell>::iterator{};
  size_t ai = 0;
  const size_t an = added ? added->size() : 0;
  while ((orig && ci != ce) || ai < an) {
    // A merge of two column sequences. A tie takes the new cell and consumes the template cell
    // too: template columns {0,2} and new {1,2} write template 0, new 1, then new 2 with the style
    // of template 2.
    const bool takeNew = ai < an && (!(orig && ci != ce) || (*added)[ai].col <= ci->first);
    if (takeNew) {
      const TXlsxCell& nc = (*added)[ai++];
      const TOrigCell* oc = nullptr;
      if (orig && ci != ce && ci->first == nc.col) oc = &(ci++)->second;
      WriteNewCell(w, prefix, rowNo, nc.col, nc.value, oc);
    } else {
      ReplayCell(w, prefix, ci->second);
      ++ci;
    }
  }
  // Non-cell children follow all cells, whatever their place among the cells in the template.
  if (orig)
    for (const auto& t : orig->others) Replay(w, t);
  w.writeEndElement();
}

// The rows of <sheetData> (the reader sits on its start), one at a time:
// only the current template row is held, never the sheet.
bool MergeSheetData(QXmlStreamReader& r, QXmlStreamWriter& w, const QString& prefix, const TXlsxPendingCells& pending,
                    QString* error) {
  // ni walks the pending rows alongside the template rows, so each pending row is written once,
  // either into the matching template row or as a new row.
  const auto& newRows = pending.Rows();
  auto ni = newRows.begin();
  int lastRow = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isEndElement()) break;        // </sheetData>
    if (!r.isStartElement()) continue;  // whitespace and comments between rows carry nothing
    // Anything else in sheetData is read to its end and not written.
    if (LocalName(r.qualifiedName()) != u"row") {
      std::vector<TXmlToken> skipped;
      CaptureSubtree(r, skipped);
      continue;
    }
    int rowNo = r.attributes().value(QLatin1String("r")).toInt();
    // A row without a usable r follows the previous row.
    if (rowNo <= 0) rowNo = lastRow + 1;
    // Rows must strictly increase; a repeated number fails too, since the pending rows are placed
    // by comparing numbers in order.
    if (rowNo <= lastRow) {
      if (error) *error = QStringLiteral("worksheet rows out of order at row %1").arg(rowNo);
      return false;
    }
    lastRow = rowNo;
    TOrigRow row;
    ReadRow(r, row);
    // With pending rows 2 and 5 and template row 4, row 2 is written here as a new row before row
    // 4; row 5 waits.
    for (; ni != newRows.end() && ni->first < rowNo; ++ni) WriteRow(w, prefix, ni->first, nullptr, &ni->second);
    const std::vector<TXlsxCell>* added = nullptr;
    if (ni != newRows.end() && ni->first == rowNo) added = &(ni++)->second;
    WriteRow(w, prefix, rowNo, &row, added);
  }
  // Pending rows after the last template row go at the end of sheetData.
  for (; ni != newRows.end(); ++ni) WriteRow(w, prefix, ni->first, nullptr, &ni->second);
  // A reader error is returned without a message; MergeSheet reports it from the reader.
  return !r.hasError();
}

// Without pending cells the ref is returned as it was. If the ref cannot be read, the result is
// the pending bounds alone. A ref spanning rows 1 to 3 with pending rows 2 to 5 gives rows 1 to 5.
QString UnionRef(const QString& ref, const TXlsxPendingCells& pending) {
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!pending.Bounds(r1, c1, r2, c2)) return ref;
  const auto parts = ref.split(QLatin1Char(':'));
  int a = 0, b = 0;
  if (!parts.isEmpty() && ParseCellRef(parts.front(), a, b)) {
    r1 = std::min(r1, a);
    c1 = std::min(c1, b);
    r2 = std::max(r2, a);
    c2 = std::max(c2, b);
  }
  if (parts.size() == 2 && ParseCellRef(parts.back(), a, b)) {
    r2 = std::max(r2, a);
    c2 = std::max(c2, b);
  }
  return CellColumnName(c1) + QString::number(r1) + QLatin1Char(':') + CellColumnName(c2) + QString::number(r2);
}

}  // namespace

bool MergeSheet(QIODevice* in, QIODevice* out, const TXlsxPendingCells& cells, QString* error) {
  QXmlStreamReader r(in);
  // Qualified names are copied as written, and matching goes through LocalName.
  r.setNamespaceProcessing(false);
  QXmlStreamWriter w(out);
  bool sawSheetData = false;
  int depth = 0;
  QString rowError;
  while (!r.atEnd()) {
    r.readNext();
    switch (r.tokenType()) {
      case QXmlStreamReader::StartDocument:
        w.writeStartDocument(r.documentVersion().isEmpty() ? QStringLiteral("1.0") : r.documentVersion().toString(),
                             r.isStandaloneDocument());
        break;
      case QXmlStreamReader::StartElement: {
        ++depth;
        const auto local = LocalName(r.qualifiedName());
        // Depth 2 means a direct child of the root, so elements with these names deeper in the
        // part pass through untouched.
        if (depth == 2 && local == u"sheetData") {
          sawSheetData = true;
          const QString qn = r.qualifiedName().toString();
          // "x:sheetData" gives the prefix "x:", which new row and cell elements take.
          const QString prefix = qn.left(qn.size() - int(local.size()));
          w.writeStartElement(qn);
          WriteAttrs(w, r.attributes());
          // MergeSheetData has consumed </sheetData>, so depth and the writer's element are closed
          // here. On failure the code only leaves the switch, and the check of rowError stops the
          // loop.
          if (!MergeSheetData(r, w, prefix, cells, &rowError)) break;
          --depth;
          w.writeEndElement();
        } else if (depth == 2 && local == u"dimension") {
          w.writeStartElement(r.qualifiedName().toString());
          for (const auto& a : r.attributes()) {
            const QString v =
                a.qualifiedName() == u"ref" ? UnionRef(a.value().toString(), cells) : a.value().toString();
            w.writeAttribute(a.qualifiedName().toString(), v);
          }
        } else {
          Replay(w, Capture(r));
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        --depth;
        w.writeEndElement();
        break;
      case QXmlStreamReader::EndDocument:
        w.writeEndDocument();
        break;
      case QXmlStreamReader::DTD:
        break;  // worksheets carry none; never expand one
      default:
        Replay(w, Capture(r));
        break;
    }
    if (!rowError.isEmpty()) break;
  }
  if (!rowError.isEmpty()) {
    if (error) *error = rowError;
    return false;
  }
  if (r.hasError()) {
    if (error) *error = QStringLiteral("worksheet XML error at line %1: %2").arg(r.lineNumber()).arg(r.errorString());
    return false;
  }
  // Without sheetData the part is copied unchanged; that counts as failure only when cells were
  // meant to go in.
  if (!sawSheetData && !cells.IsEmpty()) {
    if (error) *error = QStringLiteral("worksheet has no sheetData element");
    return false;
  }
  if (w.hasError()) {
    if (error) *error = QStringLiteral("the worksheet could not be written");
    return false;
  }
  return true;
}

// The input is copied so that QBuffer can wrap a non-const array; an empty array means failure.
QByteArray MergeSheetXml(const QByteArray& original, const TXlsxPendingCells& cells, QString* error) {
  QByteArray inBytes = original;
  QBuffer in(&inBytes);
  in.open(QIODevice::ReadOnly);
  QByteArray outBytes;
  QBuffer out(&outBytes);
  out.open(QIODevice::WriteOnly);
  if (!MergeSheet(&in, &out, cells, error)) return {};
  return outBytes;
}

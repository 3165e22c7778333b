/*
 * Opens an .xlsx template held entirely in memory, queues cell values for its worksheets and
 * writes a filled copy to another file. Load reads the bytes and CheckEntries vets the zip
 * directory against fLimits. ReadSheets then follows the root relationships to the workbook part,
 * and from it to each worksheet part and the style sheet. SetCell and DateTimeStyle only record
 * changes in fPending, fReplacedParts and fAddedParts. SaveAs then rebuilds the zip entry by
 * entry: untouched parts are copied without recompressing, replaced parts are written, pending
 * cells are merged into their sheets as a stream, and new parts are appended. Every unpacking read
 * is capped at the entry's declared size by TCappedReader.
 */
#include "desktop/reports/xlsxpackage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include "desktop/reports/xlsxsheetmerge.h"
#include "desktop/reports/xlsxstyles.h"

namespace {

// Stores the message when a destination is given, and returns it either way.
QString Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return text;
}

// Reads at most `limit` bytes from a part; more is an error, so a part that
// unpacks beyond its share stops here instead of filling the memory.
class TCappedReader : public QIODevice {
 public:
  TCappedReader(QIODevice* source, qint64 limit) : fSource(source), fLimit(limit) { open(QIODevice::ReadOnly); }
  bool Exceeded() const { return fExceeded; }

 protected:
  // Asks for at most one byte past the limit, so an entry longer than declared is caught as soon
  // as it overflows. With a limit of 100, once 100 bytes are read the next call asks for 1, and
  // any byte it gets marks the reader exceeded. A name missing from fDeclaredSize gets a limit of
  // 0, so its first byte fails.
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = fSource->read(data, qMin(max, fLimit - fRead + 1));
    if (n > 0) fRead += n;
    if (fRead > fLimit) {
      fExceeded = true;
      return -1;
    }
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
  bool isSequential() const override { return true; }

 private:
  QIODevice* fSource;
  qint64 fLimit;
  qint64 fRead = 0;
  bool fExceeded = false;
};

// Relationship targets are relative to the folder of the part that owns them.
// Empty when the target leaves the package.
QString ResolveTarget(const QString& ownerPart, const QString& target) {
  // A leading slash means the path starts at the package root. For example, owner
  // "xl/workbook.xml" with target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "../x"
  // gives "x", and "../../x" climbs past the root and gives an empty result.
  if (target.startsWith(QLatin1Char('/'))) return ResolveTarget({}, target.mid(1));
  // Targets marked "external:" by ReadRels contain a colon, so they always resolve to empty here.
  if (target.contains(QLatin1Char(':')) || target.contains(QLatin1Char('\\'))) return {};  // a URL or drive
  const int slash = ownerPart.lastIndexOf(QLatin1Char('/'));
  QString base = slash < 0 ? QString() : ownerPart.left(slash + 1);
  QStringList parts = (base + target).split(QLatin1Char('/'));
  QStringList out;
  for (const auto& p : parts) {
    if (p == QLatin1String("..")) {
      // A ".." with no segment left to remove would leave the package.
      if (out.isEmpty()) return {};
      out.removeLast();
    } else if (p != QLatin1String(".") && !p.isEmpty()) {
      out.append(p);
    }
  }
  return out.join(QLatin1Char('/'));
}

// A name no package part may have: one that climbs out of the package or is absolute.
bool UnsafeEntryName(const QString& name) {
  // Backslashes are turned into slashes so that both separators are checked; the last test catches
  // a drive letter such as "C:".
  const QString n = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
  return n.startsWith(QLatin1Char('/')) || n == QLatin1String("..") || n.startsWith(QLatin1String("../")) ||
         n.contains(QLatin1String("/../")) || n.endsWith(QLatin1String("/..")) ||
         (n.size() >= 2 && n[1] == QLatin1Char(':'));
}

QString RelsPartOf(const QString& part) {
  const int slash = part.lastIndexOf(QLatin1Char('/'));
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". A part at the root has slash −1 and
  // gives "_rels/<name>.rels".
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Id -> (type, target) of a relationships part; an external target shows as
// a target outside the package.
QHash<QString, QPair<QString, QString>> ReadRels(const QByteArray& xml) {
  QHash<QString, QPair<QString, QString>> rels;
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"Relationship") {
      const auto a = r.attributes();
      // When an Id repeats, the last one read is kept, because QHash::insert replaces the earlier
      // value.
      const bool external = a.value(QLatin1String("TargetMode")).compare(QLatin1String("External")) == 0;
      rels.insert(a.value(QLatin1String("Id")).toString(),
                  {a.value(QLatin1String("Type")).toString(),
                   external ? QStringLiteral("external:") + a.value(QLatin1String("Target")).toString()
                            : a.value(QLatin1String("Target")).toString()});
    }
  }
  return rels;
}

}  // namespace

bool TXlsxPackage::Load(const QString& fileName, QString* error) {
  // Every field is reset first, so a failed load keeps nothing from an earlier workbook and leaves
  // fLoaded false.
  fLoaded = false;
  fSheetNames.clear();
  fSheetParts.clear();
  fPending.clear();
  fWorkbookPart.clear();
  fStylesPart.clear();
  fDateTimeStyle = -1;
  fReplacedParts.clear();
  fAddedParts.clear();
  fFileName = fileName;
  // .xls files are rejected by their extension alone, before the file is opened.
  if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) {
    Fail(error, QStringLiteral("%1: legacy .xls workbooks cannot be written here; "
                               "save the template as an .xlsx workbook")
                    .arg(QFileInfo(fileName).fileName()));
    return false;
  }
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    Fail(error, QStringLiteral("cannot open workbook %1: %2").arg(fileName, f.errorString()));
    return false;
  }
  fBytes = f.readAll();
  // The entries are vetted before ReadSheets unpacks any part.
  if (!CheckEntries(error) || !ReadSheets(error)) return false;
  fLoaded = true;
  return true;
}

// The entry list is checked before any part is unpacked: names, sizes and
// how much each part grows (a few kilobytes that unpack to gigabytes are no
// workbook).
bool TXlsxPackage::CheckEntries(QString* error) {
  const QString file = QFileInfo(fFileName).fileName();
  QByteArray bytes = fBytes;
  QBuffer buf(&bytes);
  QuaZip zip(&buf);
  if (!zip.open(QuaZip::mdUnzip)) {
    Fail(error, QStringLiteral("%1 is not an .xlsx workbook").arg(file));
    return false;
  }
  const QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
  // The number of parts is checked before any name or size is looked at.
  if (entries.size() > fLimits.entries) {
    Fail(error, QStringLiteral("%1 has %2 parts; a workbook template has at most %3")
                    .arg(file)
                    .arg(entries.size())
                    .arg(fLimits.entries));
    return false;
  }
  quint64 total = 0;
  fDeclaredSize.clear();
  for (const QuaZipFileInfo64& e : entries) {
    if (UnsafeEntryName(e.name)) {
      Fail(error, QStringLiteral("%1: the part name \"%2\" points outside the package").arg(file, e.name));
      return false;
    }
    const quint64 size = e.uncompressedSize;
    total += size;
    // total is cumulative, so the message names the entry that pushes the running sum over
    // totalBytes.
    if (size > quint64(fLimits.partBytes) || total > quint64(fLimits.totalBytes)) {
      // part records which of the two limits failed; the limit is shown in MB by shifting right by
      // 20 bits.
      const bool part = size > quint64(fLimits.partBytes);
      Fail(error, QStringLiteral("%1: the part %2 unpacks to %3 MB, more than the %4 MB %5")
                      .arg(file, e.name)
                      .arg(double(size) / (1 << 20), 0, 'f', 0)
                      .arg((part ? fLimits.partBytes : fLimits.totalBytes) >> 20)
                      .arg(part ? QStringLiteral("a part may hold") : QStringLiteral("a template may hold in all")));
      return false;
    }
    // The ratio is only checked for parts larger than ratioFloor, so small, well-packed parts
    // pass. A compressed size of 0 is taken as 1 so the division never divides by zero.
    if (size > quint64(fLimits.ratioFloor) && size / qMax<quint64>(1, e.compressedSize) > quint64(fLimits.ratio)) {
      Fail(error, QStringLiteral("%1: the part %2 unpacks to %3 times its packed size (at most %4 times)")
                      .arg(file, e.name)
                      .arg(size / qMax<quint64>(1, e.compressedSize))
                      .arg(fLimits.ratio));
      return false;
    }
    // These declared sizes are the caps that ReadPart and SaveAs read against.
    fDeclaredSize.insert(e.name, qint64(size));
  }
  return true;
}

bool TXlsxPackage::ReadPart(const QString& name, QByteArray& out) const {
  // ReadPart is const and QBuffer needs a non-const array, so each call opens a fresh zip over a
  // copy of the loaded bytes.
  QByteArray bytes = fBytes;
  QBuffer buf(&bytes);
  QuaZip zip(&buf);
  if (!zip.open(QuaZip::mdUnzip)) return false;
  if (!zip.setCurrentFile(name)) return false;
  QuaZipFile file(&zip);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Never more than the entry said (a lying entry is cut off, and fails).
  TCappedReader capped(&file, fDeclaredSize.value(name, 0));
  out = capped.readAll();
  file.close();
  // Succeeds only when the part stayed within its declared size and the zip layer reports no error
  // after closing it.
  return !capped.Exceeded() && file.getZipError() == UNZ_OK;
}

bool TXlsxPackage::ReadSheets(QString* error) {
  const QString name = QFileInfo(fFileName).fileName();
  QByteArray rootRels;
  if (!ReadPart(QStringLiteral("_rels/.rels"), rootRels)) {
    Fail(error, QStringLiteral("%1 is not an .xlsx workbook").arg(name));
    return false;
  }
  QString workbookPart;
  for (const auto& [type, target] : ReadRels(rootRels)) {
    // Only the officeDocument relationship names the workbook, and a target outside the package
    // fails the load.
    if (!type.endsWith(QLatin1String("/officeDocument"))) continue;
    workbookPart = ResolveTarget({}, target);
    if (workbookPart.isEmpty()) {
      Fail(error, QStringLiteral("%1: the workbook part \"%2\" is outside the package").arg(name, target));
      return false;
    }
  }
  QByteArray workbook, workbookRels;
  if (workbookPart.isEmpty() || !ReadPart(workbookPart, workbook) ||
      !ReadPart(RelsPartOf(workbookPart), workbookRels)) {
    Fail(error, QStringLiteral("%1 has no readable workbook part").arg(name));
    return false;
  }
  const auto rels = ReadRels(workbookRels);
  fWorkbookPart = workbookPart;
  // The styles part is optional. It is left empty when the workbook has none, and DateTimeStyle
  // then adds one.
  for (const auto& [type, target] : rels)
    if (type.endsWith(QLatin1String("/styles"))) fStylesPart = ResolveTarget(workbookPart, target);
  QXmlStreamReader r(workbook);
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement() || r.name() != u"sheet") continue;
    const auto a = r.attributes();
    QString relId;
    for (const auto& attr : a)
      if (attr.name() == u"id" && !attr.namespaceUri().isEmpty()) relId = attr.value().toString();
    const QString sheet = a.value(QLatin1String("name")).toString();
    const auto rel = rels.value(relId);
    if (sheet.isEmpty() || !rel.first.endsWith(QLatin1String("/worksheet"))) {
      // Chart sheets and dialog sheets are listed but take no cells.
      if (!sheet.isEmpty()) fSheetNames.append(sheet);
      continue;
    }
    // The target resolves relative to the folder of the workbook part.
    const QString part = ResolveTarget(workbookPart, rel.second);
    if (part.isEmpty()) {
      Fail(error, QStringLiteral("%1: the sheet %2 points outside the package (\"%3\")").arg(name, sheet, rel.second));
      return false;
    }
    fSheetNames.append(sheet);
    fSheetParts.insert(sheet, part);
  }
  // An XML error fails the load even after some sheets were listed.
  if (r.hasError()) {
    Fail(error, QStringLiteral("%1: workbook XML error: %2").arg(name, r.errorString()));
    return false;
  }
  return true;
}

void TXlsxPackage::SetCell(const QString& sheet, int row, int col, const TXlsxCellValue& value) {
  const auto it = fSheetParts.constFind(sheet);
  // Cells for unknown sheets, for sheets listed without a part (such as chart sheets) and for
  // invalid coordinates are dropped silently.
  if (it == fSheetParts.constEnd() || row < 1 || col < 0) return;
  // Pending cells are keyed by part name, which is the name SaveAs meets in the zip.
  fPending[*it].Set(row, col, value);
}

int TXlsxPackage::DateTimeStyle(QString* error) {
  // Once an index has been found it is returned directly, and before a successful Load the field
  // is returned as it stands.
  if (fDateTimeStyle >= 0 || !fLoaded) return fDateTimeStyle;
  QByteArray styles;
  if (!fStylesPart.isEmpty() && !ReadPart(fStylesPart, styles)) {
    Fail(error, QStringLiteral("cannot read part %1").arg(fStylesPart));
    return -1;
  }
  // A workbook without a style sheet starts from MinimalStylesXml and gets a new part. Otherwise
  // the edited styles replace the old part when saving.
  const bool added = fStylesPart.isEmpty();
  if (added) styles = MinimalStylesXml();
  const int index = AddNumberFormatStyle(styles, QStringLiteral("yyyy-mmm-dd hh:mm"), error);
  if (index < 0) return -1;
  if (added) {
    if (!AddStylesPart(styles, error)) return -1;
  } else {
    fReplacedParts.insert(fStylesPart, styles);
  }
  fDateTimeStyle = index;
  return index;
}

// A workbook without a style sheet gets one: the part, its relationship from
// the workbook and its content type.
bool TXlsxPackage::AddStylesPart(QByteArray& styles, QString* error) {
  // The relationship and content-type parts are read from the template. Their edited copies go to
  // fReplacedParts, and the new style sheet goes to fAddedParts.
  const QString rels = RelsPartOf(fWorkbookPart);
  QByteArray relsXml, types;
  if (!ReadPart(rels, relsXml) || !ReadPart(QStringLiteral("[Content_Types].xml"), types)) {
    Fail(error, QStringLiteral("cannot add a style sheet to %1").arg(QFileInfo(fFileName).fileName()));
    return false;
  }
  const int slash = fWorkbookPart.lastIndexOf(QLatin1Char('/'));
  // The new part sits in the same folder as the workbook part, so the relative target written
  // below points to it.
  const QString part = fWorkbookPart.left(slash + 1) + QStringLiteral("sondelstyles.xml");
  // The new elements are inserted as text just before each closing tag, without parsing the XML.
  const int relsEnd = relsXml.lastIndexOf("</Relationships>");
  const int typesEnd = types.lastIndexOf("</Types>");
  if (relsEnd < 0 || typesEnd < 0) {
    Fail(error, QStringLiteral("cannot add a style sheet to %1").arg(QFileInfo(fFileName).fileName()));
    return false;
  }
  relsXml.insert(relsEnd,
                 "<Relationship Id=\"rIdSondelStyles\" "
                 "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                 "Target=\"sondelstyles.xml\"/>");
  types.insert(typesEnd,
               "<Override PartName=\"/" + part.toUtf8() +
                   "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
  fReplacedParts.insert(rels, relsXml);
  fReplacedParts.insert(QStringLiteral("[Content_Types].xml"), types);
  fAddedParts.insert(part, styles);
  fStylesPart = part;
  return true;
}

bool TXlsxPackage::SaveAs(const QString& fileName, QString* error) const {
  if (!fLoaded) {
    Fail(error, QStringLiteral("no workbook is open"));
    return false;
  }
  const QFileInfo target(fileName), source(fFileName);
  // Only an existing target that resolves to the template itself is refused; canonicalFilePath
  // follows links, so a link to the template is refused too.
  if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath()) {
    Fail(error, QStringLiteral("refusing to write over the template %1").arg(fFileName));
    return false;
  }
  QByteArray inBytes = fBytes;
  QBuffer inBuf(&inBytes);
  QuaZip in(&inBuf);
  if (!in.open(QuaZip::mdUnzip)) {
    Fail(error, QStringLiteral("cannot read %1").arg(fFileName));
    return false;
  }
  QByteArray outBytes;
  QBuffer outBuf(&outBytes);
  QuaZip out(&outBuf);
  if (!out.open(QuaZip::mdCreate)) {
    Fail(error, QStringLiteral("cannot create the workbook in memory"));
    return false;
  }
  // Each template entry is written once, in its original order, in one of three ways.
  for (bool more = in.goToFirstFile(); more; more = in.goToNextFile()) {
    QuaZipFileInfo64 info;
    in.getCurrentFileInfo(&info);
    QuaZipFile src(&in);
    QuaZipFile dst(&out);
    const auto pending = fPending.constFind(info.name);
    const auto replaced = fReplacedParts.constFind(info.name);
    // A replaced part takes precedence over pending cells for the same name.
    if (replaced != fReplacedParts.constEnd()) {
      if (!dst.open(QIODevice::WriteOnly, QuaZipNewInfo(info)) || dst.write(*replaced) != replaced->size()) {
        Fail(error, QStringLiteral("cannot write part %1").arg(info.name));
        return false;
      }
      dst.close();
    } else if (pending == fPending.constEnd()) {
      int method = 0, level = 0;
      // Raw mode copies the compressed data with its method, level and CRC, so untouched parts are
      // never recompressed.
      if (!src.open(QIODevice::ReadOnly, &method, &level, true)) {
        Fail(error, QStringLiteral("cannot read part %1").arg(info.name));
        return false;
      }
      const QByteArray raw = src.readAll();
      src.close();
      QuaZipNewInfo ni(info);
      // A raw write needs the uncompressed size to be given up front.
      ni.uncompressedSize = ulong(info.uncompressedSize);
      if (!dst.open(QIODevice::WriteOnly, ni, nullptr, info.crc, method, level, true) || dst.write(raw) != raw.size()) {
        Fail(error, QStringLiteral("cannot copy part %1").arg(info.name));
        return false;
      }
      dst.close();
    } else {
      QuaZipNewInfo ni(info);
      if (!src.open(QIODevice::ReadOnly) || !dst.open(QIODevice::WriteOnly, ni)) {
        Fail(error, QStringLiteral("cannot read part %1").arg(info.name));
        return false;
      }
      // Streamed from the template's part into the new one.
      TCappedReader capped(&src, fDeclaredSize.value(info.name, 0));
      QString mergeError;
      const bool merged = MergeSheet(&capped, &dst, *pending, &mergeError);
      src.close();
      dst.close();
      // Exceeding the cap is reported ahead of the merge error it would cause.
      if (capped.Exceeded()) {
        Fail(error, QStringLiteral("%1: the part %2 unpacks beyond the size its entry gives")
                        .arg(QFileInfo(fFileName).fileName(), info.name));
        return false;
      }
      if (!merged) {
        Fail(error, QStringLiteral("%1: %2").arg(info.name, mergeError));
        return false;
      }
    }
    if (dst.getZipError() != ZIP_OK) {
      Fail(error, QStringLiteral("cannot write part %1").arg(info.name));
      return false;
    }
  }
  // Added parts are written after all the template's entries.
  for (auto it = fAddedParts.constBegin(); it != fAddedParts.constEnd(); ++it) {
    QuaZipFile dst(&out);
    if (!dst.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())) || dst.write(*it) != it->size()) {
      Fail(error, QStringLiteral("cannot write part %1").arg(it.key()));
      return false;
    }
    dst.close();
  }
  out.close();
  if (out.getZipError() != ZIP_OK) {
    Fail(error, QStringLiteral("cannot finish the workbook"));
    return false;
  }
  // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failure leaves
  // any existing file at that path as it was.
  QSaveFile save(fileName);
  if (!save.open(QIODevice::WriteOnly) || save.write(outBytes) != outBytes.size() || !save.commit()) {
    Fail(error, QStringLiteral("cannot write %1: %2").arg(fileName, save.errorString()));
    return false;
  }
  return true;
}

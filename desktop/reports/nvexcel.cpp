/*
 * Fills a copy of a template workbook through a row/column cursor and writes the result to a new
 * file. OpenWorkbook loads the package, resets the cursor to A1 and then calls the virtual Attach,
 * which in TRfExcelSession records the sheet names. WriteCell and WriteRow turn the cursor into a
 * TExcelRange, and SetRangeValue converts each QVariant into a cell value in the package.
 * SetVisible(true) saves the package to OutputFile, or to a newly reserved timestamped name in the
 * export folder, and then passes the file to the process-wide opener when OpenWhenShown is set.
 * Columns are handled as one or two letters, A to ZZ.
 */
#include "desktop/reports/nvexcel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/daynumber.h"

namespace {
// A function-local static: every session shares one opener, and it is constructed on the first
// call.
TExcelSession::TWorkbookOpener& Opener() {
  static TExcelSession::TWorkbookOpener opener;
  return opener;
}
}  // namespace

// Builds the address from the stored indexes. For example, Col1 1, Row1 5, Col2 10 and Row2 5 give
// "B5:K5".
QString TExcelRange::Address() const {
  if (IsEmpty()) return {};
  return TExcelSession::ColumnLetters(Col1) + QString::number(Row1) + QLatin1Char(':') +
         TExcelSession::ColumnLetters(Col2) + QString::number(Row2);
}

// A load failure throws before any member is touched. The cursor, the flags and the previous
// written file are reset only after a successful load. Attach comes last because it reads the
// loaded package.
void TExcelSession::OpenWorkbook(const QString& fileName) {
  QString error;
  if (!fPackage.Load(fileName, &error)) throw EExcelError(error);
  CurrentColumn = QStringLiteral("A");
  CurrentRow = 1;
  IsOpen = true;
  fVisible = false;
  fWrittenFile.clear();
  Attach();
}

// A single cell is a range whose first and last column and row are the same.
TExcelRange TExcelSession::CellRange(const QString& column, int row, const QString& sheetName) const {
  return RowRange(column, row, sheetName, row, column);
}

// When no workbook is open, the range stays empty. Letters that ColumnIndex rejects also leave it
// empty, through the -1 column. Rows are not checked here; SetRangeValue skips a Row1 below 1.
TExcelRange TExcelSession::RowRange(const QString& column1, int row1, const QString& sheetName, int row2,
                                    const QString& column2) const {
  TExcelRange range;
  if (!IsOpen) return range;
  range.Sheet = sheetName;
  range.Col1 = ColumnIndex(column1);
  range.Col2 = ColumnIndex(column2);
  range.Row1 = row1;
  range.Row2 = row2;
  return range;
}

namespace {
// A date and time goes in as the spreadsheet's day number (days since
// 1899-12-30, the same count as the data files') with a date-time format.
TXlsxCellValue ToCell(const QVariant& v, TXlsxPackage& package) {
  TXlsxCellValue c;
  switch (v.typeId()) {
    case QMetaType::QDateTime: {
      QString error;
      const int style = package.DateTimeStyle(&error);
      // A negative style means the package could not provide a date-time style, and the error text
      // says why.
      if (style < 0) throw EExcelError(error);
      c.kind = TXlsxCellValue::ckNumber;
      c.number = DayNumberFromQDateTime(v.toDateTime());
      c.style = style;
      break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      c.kind = TXlsxCellValue::ckNumber;
      c.number = v.toDouble();
      break;
    // Everything not listed above, bool included, goes in as its toString() text. An invalid
    // QVariant gives empty text, so the cell is cleared.
    default:
      c.text = v.toString();
      c.kind = c.text.isEmpty() ? TXlsxCellValue::ckEmpty : TXlsxCellValue::ckText;
      break;
  }
  return c;
}
}  // namespace

// With a list, element k goes to the k-th column of every row of the range. Missing elements
// become invalid QVariants, which clear their cells. For example, the list {1, "x"} on B5:D5
// writes 1 to B5 and "x" to C5 and clears D5. A value that is not a list fills every cell.
void TExcelSession::SetRangeValue(const TExcelRange& range, const QVariant& value) {
  if (!IsOpen || range.IsEmpty() || range.Row1 < 1) return;
  const bool isList = value.typeId() == QMetaType::QVariantList;
  const QVariantList list = isList ? value.toList() : QVariantList{};
  for (int row = range.Row1; row <= range.Row2; ++row) {
    for (int col = range.Col1; col <= range.Col2; ++col) {
      const int k = col - range.Col1;
      const QVariant v = isList ? (k < list.size() ? list[k] : QVariant()) : value;
      fPackage.SetCell(range.Sheet, row, col, ToCell(v, fPackage));
    }
  }
}

// Writes at the cursor without moving it; callers advance with NextColumn or NewRow.
void TExcelSession::WriteCell(const QVariant& value, const QString& sheetName) {
  if (!IsOpen) return;
  SetRangeValue(CellRange(CurrentColumn, CurrentRow, sheetName), value);
}

// Covers count columns from the cursor: cursor C and count 3 give C5:E5 on row 5. Past ZZ,
// ColumnOffset yields an empty string, the range is empty and nothing is written.
void TExcelSession::WriteRow(int count, const QVariantList& values, const QString& sheetName) {
  if (!IsOpen || count <= 0) return;
  SetRangeValue(RowRange(CurrentColumn, CurrentRow, sheetName, CurrentRow, ColumnOffset(CurrentColumn, count - 1)),
                QVariant(values));
}

void TExcelSession::NewRow() {
  CurrentRow += 1;
  CurrentColumn = QStringLiteral("A");
}

void TExcelSession::NextColumn() { CurrentColumn = ColumnOffset(CurrentColumn, 1); }

// Example: for "AB", the last letter B gives 1 and the first letter A adds (65-64)*26 = 26, so the
// result is 27. Single letters map to 0..25 and pairs to 26..701.
int TExcelSession::ColumnIndex(const QString& letters) {
  const QString up = letters.toUpper();
  if (up.isEmpty() || up.size() > 2) return -1;
  for (QChar c : up)
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return -1;
  int index = up.back().unicode() - 65;
  if (up.size() == 2) index += (up.front().unicode() - 64) * 26;
  return index;
}

// This is the inverse of ColumnIndex. For example, 52 gives 52%26 = 0 ('A') and 52/26 = 2 ('B'),
// so "BA"; 701 gives "ZZ". Above 701 the first letter would go past Z.
QString TExcelSession::ColumnLetters(int index) {
  if (index < 0 || index > 701) return {};
  QString out(QChar(char16_t(index % 26 + 65)));
  if (index / 26 > 0) out.prepend(QChar(char16_t(index / 26 + 64)));
  return out;
}

// Letters that are not valid, or an offset that leaves 0..701 (n may be negative), give an empty
// string.
QString TExcelSession::ColumnOffset(const QString& letters, int n) {
  const int index = ColumnIndex(letters);
  return index < 0 ? QString() : ColumnLetters(index + n);
}

// Only builds the path; the folder is created by SetVisible. When the platform reports no
// documents location, the home folder is used.
QString ExcelOutputFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return QDir(docs).filePath(QStringLiteral("Sondel Exports"));
}

QString TExcelSession::DefaultOutputFile() const {
  // The copy keeps the template's kind: a macro-enabled .xlsm stays .xlsm.
  const QFileInfo tpl(fPackage.FileName());
  // completeBaseName keeps any inner dots; for example, "Monthly.v2.xlsm" gives "Monthly.v2
  // <stamp>.xlsm".
  const QString suffix = tpl.suffix().isEmpty() ? QStringLiteral("xlsx") : tpl.suffix();
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
  return QDir(ExcelOutputFolder())
      .filePath(tpl.completeBaseName() + QLatin1Char(' ') + stamp + QLatin1Char('.') + suffix);
}

QString ReserveOutputFile(const QString& wanted) {
  // Created empty with "new only": another export in the same second, in this
  // program or another, gets the next free name instead of this one.
  const QFileInfo info(wanted);
  // Tries the wanted name, then "(2)" up to "(999)". The empty result after that is what
  // SetVisible reports as an error.
  for (int n = 1; n < 1000; ++n) {
    const QString name =
        n == 1
            ? wanted
            : info.dir().filePath(QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
    if (!f.exists()) break;  // not a name clash: the folder refuses files
  }
  return {};
}

void TExcelSession::SetVisible(bool visible) {
  // Hiding, or showing without an open workbook, changes only the flag and writes nothing.
  // Visible() never becomes true while no workbook is open.
  if (!visible || !IsOpen) {
    fVisible = visible && IsOpen;
    return;
  }
  QString target = OutputFile;
  // Every show with an empty OutputFile reserves and writes a fresh name, so showing twice makes
  // two files.
  if (target.isEmpty()) {
    const QString wanted = DefaultOutputFile();
    QDir().mkpath(QFileInfo(wanted).absolutePath());
    target = ReserveOutputFile(wanted);
    if (target.isEmpty()) throw EExcelError(QStringLiteral("cannot create %1").arg(wanted));
  }
  // Needed when the caller sets an OutputFile whose folder does not exist yet.
  QDir().mkpath(QFileInfo(target).absolutePath());
  QString error;
  if (!fPackage.SaveAs(target, &error)) {
    if (OutputFile.isEmpty()) QFile::remove(target);  // the reserved empty file
    throw EExcelError(error);
  }
  fWrittenFile = target;
  fVisible = true;
  // The opener runs on the calling thread; that is why OpenWhenShown exists.
  if (OpenWhenShown) OpenWithOpener(target);
}

// Replaces the opener for all sessions. An empty function turns opening off, because
// OpenWithOpener tests it first.
void TExcelSession::SetWorkbookOpener(TWorkbookOpener opener) { Opener() = std::move(opener); }

void TExcelSession::OpenWithOpener(const QString& fileName) {
  if (Opener()) Opener()(fileName);
}

bool TRfExcelSession::Attach() {
  if (!IsOpen) return false;
  // A snapshot taken at attach time; SheetExists answers from it.
  BookSheets = fPackage.SheetNames();
  IsAttached = true;
  return true;
}

bool TRfExcelSession::SheetExists(const QString& name) const { return BookSheets.contains(name); }

bool ExcelAvailable() {
  // Writable when the output folder, or the nearest folder above it that
  // exists, can take files; nothing is created by asking.
  QFileInfo info(ExcelOutputFolder());
  // Climbs to the nearest existing ancestor. At the root, absolutePath equals the path itself,
  // which ends the loop.
  while (!info.exists()) {
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath()) return false;
    info = QFileInfo(parent);
  }
  return info.isDir() && info.isWritable();
}

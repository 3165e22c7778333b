#pragma once
// The spreadsheet session: opens a copy of a template workbook (.xlsx), writes
// cells through a row/column cursor and, when made visible, writes the filled
// workbook to its output file and hands it to the desktop's spreadsheet
// program. The template file itself is never written.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

#include "desktop/reports/xlsxpackage.h"

// Raised where the workbook cannot be opened or written; the message says why.
class EExcelError : public std::runtime_error {
 public:
  explicit EExcelError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// A rectangle of cells on one sheet; empty when no workbook is open.
struct TExcelRange {
  QString Sheet;
  int Col1 = -1, Row1 = 0, Col2 = -1, Row2 = 0;
  bool IsEmpty() const { return Col1 < 0 || Col2 < 0; }
  QString Address() const;  // "B5:K5"
};

class TExcelSession {
 public:
  TExcelSession() = default;
  virtual ~TExcelSession() = default;
  TExcelSession(const TExcelSession&) = delete;
  TExcelSession& operator=(const TExcelSession&) = delete;

  bool IsOpen = false;
  bool IsAttached = false;
  QStringList BookSheets;  // sheet names of the active workbook, once attached
  QString CurrentColumn = QStringLiteral("A");
  int CurrentRow = 1;
  // Where SetVisible(true) writes the workbook; empty = DefaultOutputFile().
  QString OutputFile;

  // Raises EExcelError when the file is not a workbook this session can write.
  void OpenWorkbook(const QString& fileName);
  virtual bool Attach() { return false; }

  TExcelRange CellRange(const QString& column, int row, const QString& sheetName) const;
  TExcelRange RowRange(const QString& column1, int row1, const QString& sheetName, int row2,
                       const QString& column2) const;
  // A number (any numeric QVariant) becomes a number cell, a QDateTime a
  // number cell shown as a date and time, other values text; empty text
  // clears the cell. Lists fill the range left to right.
  void SetRangeValue(const TExcelRange& range, const QVariant& value);

  void WriteCell(const QVariant& value, const QString& sheetName);
  void WriteRow(int count, const QVariantList& values, const QString& sheetName);
  void NewRow();
  void NextColumn();

  static int ColumnIndex(const QString& letters);  // "AB" -> 27; -1 when not 1-2 letters
  static QString ColumnLetters(int index);         // 52 -> "BA"; empty above 701
  static QString ColumnOffset(const QString& letters, int n);

  // Showing the workbook saves it to OutputFile and opens it. Raises
  // EExcelError when the workbook cannot be written.
  void SetVisible(bool visible);
  bool Visible() const { return fVisible; }
  QString WrittenFile() const { return fWrittenFile; }
  QString DefaultOutputFile() const;

  // The desktop installs one that opens the file with the user's spreadsheet
  // program; without one the file is only written.
  using TWorkbookOpener = std::function<void(const QString& fileName)>;
  static void SetWorkbookOpener(TWorkbookOpener opener);
  // Hands a written workbook to the installed opener (if any).
  static void OpenWithOpener(const QString& fileName);
  // False: showing only writes the workbook and the caller opens it later
  // (work on a worker thread; the desktop's opener belongs to the GUI thread).
  bool OpenWhenShown = true;

  const TXlsxPackage& Package() const { return fPackage; }

 protected:
  TXlsxPackage fPackage;

 private:
  bool fVisible = false;
  QString fWrittenFile;
};

class TRfExcelSession : public TExcelSession {
 public:
  bool Attach() override;
  bool SheetExists(const QString& name) const;
};

// True when workbooks can be written here (the output folder can be made).
bool ExcelAvailable();

// The folder filled workbooks go to: "Sondel Exports" in the user's documents.
QString ExcelOutputFolder();

// Creates the file wanted, or "name (2).ext", "name (3).ext", ... when it
// exists, and answers the name created; empty when none can be created.
QString ReserveOutputFile(const QString& wanted);

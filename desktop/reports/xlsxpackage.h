#pragma once
// An Office Open XML workbook (.xlsx) held in memory: the template's bytes,
// its sheet names and the cells written since it was loaded. Saving copies
// every untouched part as it was stored (same compressed bytes) and rewrites
// only the worksheets that received cells.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "desktop/reports/xlsxcells.h"

// What a template may unpack to; a package beyond it is refused with a message.
struct TXlsxLimits {
  int entries = 10000;
  qint64 partBytes = qint64(512) << 20;
  qint64 totalBytes = qint64(1) << 30;
  int ratio = 200;  // unpacked size over packed size, for parts above ratioFloor
  qint64 ratioFloor = qint64(1) << 20;
};

class TXlsxPackage {
 public:
  void SetLimits(const TXlsxLimits& limits) { fLimits = limits; }
  bool Load(const QString& fileName, QString* error);
  const QString& FileName() const { return fFileName; }

  // Sheet names in workbook order.
  const QStringList& SheetNames() const { return fSheetNames; }
  QString SheetPart(const QString& name) const { return fSheetParts.value(name); }

  // Ignored for a sheet the workbook does not have.
  void SetCell(const QString& sheet, int row, int col, const TXlsxCellValue& value);

  // The cell format that shows a day number as a date and time
  // ("yyyy-mmm-dd hh:mm"), added to the workbook's style sheet on first use
  // (a style sheet is added when the workbook has none); -1 with *error set
  // when the style sheet cannot take it.
  int DateTimeStyle(QString* error = nullptr);

  // Writes the workbook to fileName (atomically); never over the loaded file.
  bool SaveAs(const QString& fileName, QString* error) const;

 private:
  bool CheckEntries(QString* error);
  bool ReadPart(const QString& name, QByteArray& out) const;
  bool ReadSheets(QString* error);
  bool AddStylesPart(QByteArray& styles, QString* error);

  bool fLoaded = false;
  QString fFileName;
  QByteArray fBytes;
  QStringList fSheetNames;
  QHash<QString, QString> fSheetParts;         // sheet name -> part path in the package
  QHash<QString, TXlsxPendingCells> fPending;  // part path -> cells to write
  QString fWorkbookPart, fStylesPart;
  int fDateTimeStyle = -1;
  QHash<QString, QByteArray> fReplacedParts;  // part path -> new content
  QHash<QString, QByteArray> fAddedParts;     // parts the template lacks
  QHash<QString, qint64> fDeclaredSize;       // part path -> unpacked size its entry gives
  TXlsxLimits fLimits;
};

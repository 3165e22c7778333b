#pragma once
// Reads an .xlsx back for the tests: cells of a sheet by reference, and the
// stored parts of the package.

#include <QByteArray>
#include <QMap>
#include <QString>

struct TReadCell {
  bool isNumber = false;
  QString text;  // the number as written, or the string
  QString style;
};

struct TReadPart {
  QByteArray raw;   // compressed bytes as stored
  QByteArray data;  // uncompressed
  quint32 crc = 0;
};

QMap<QString, TReadPart> ReadParts(const QString& xlsx);
// Cells of the named sheet ("B2" -> cell), shared strings resolved.
QMap<QString, TReadCell> ReadSheetCells(const QString& xlsx, const QString& sheet);
// Row references in document order, to check ordering.
QStringList ReadCellOrder(const QString& xlsx, const QString& sheet);
// The number format code of a cell format index (the style of a cell), from
// the workbook's style sheet; empty when it has none.
QString DateTimeFormatOf(const QString& xlsx, const QString& style);

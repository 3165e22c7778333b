#pragma once
// Writes pending cell values into the XML of one worksheet part.
// The worksheet is treated lexically (prefixes and namespace declarations are
// copied as written), so everything outside the touched cells keeps its
// meaning: column widths, merged cells, drawings, formulas, other rows.
// A written cell keeps its style index; its old value or formula goes.

#include <QByteArray>
#include <QString>

#include "desktop/reports/xlsxcells.h"

class QIODevice;

// Reads the worksheet from in and writes the new part to out as it goes:
// only the template row being merged is held. False with *error set when
// the part is not a worksheet this code can read (or in fails).
bool MergeSheet(QIODevice* in, QIODevice* out, const TXlsxPendingCells& cells, QString* error);

// The same on a part held in memory: the new part, or an empty array with
// *error set.
QByteArray MergeSheetXml(const QByteArray& original, const TXlsxPendingCells& cells, QString* error);

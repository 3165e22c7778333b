#pragma once
// Cell values waiting to be written into one worksheet, and the A1-style
// reference helpers the workbook code shares.

#include <QString>
#include <map>
#include <vector>

struct TXlsxCellValue {
  enum Kind { ckEmpty, ckNumber, ckText } kind = ckEmpty;
  double number = 0;
  QString text;
  int style = -1;  // cell format index to set; -1 keeps the cell's own
};

struct TXlsxCell {
  int col;  // 0-based, "A" = 0
  TXlsxCellValue value;
};

// Rows keyed by 1-based row number; each row's cells sorted by column.
class TXlsxPendingCells {
 public:
  void Set(int row, int col, const TXlsxCellValue& value);
  bool IsEmpty() const { return fRows.empty(); }
  const std::map<int, std::vector<TXlsxCell>>& Rows() const { return fRows; }
  // Bounds of every cell set; false when none.
  bool Bounds(int& minRow, int& minCol, int& maxRow, int& maxCol) const;

 private:
  std::map<int, std::vector<TXlsxCell>> fRows;
};

// "B5" -> row 5, col 1. Columns of one to three letters; false otherwise.
bool ParseCellRef(const QString& ref, int& row, int& col);
// 0 -> "A", 26 -> "AA", 16383 -> "XFD".
QString CellColumnName(int col);

/*
 * Keeps the pending cells of a worksheet per row, sorted by column, and converts between A1-style
 * references and 0-based column numbers.
 */
#include "desktop/reports/xlsxcells.h"

#include <algorithm>

void TXlsxPendingCells::Set(int row, int col, const TXlsxCellValue& value) {
  auto& cells = fRows[row];
  // Writes mostly arrive left to right: append when past the end.
  if (cells.empty() || cells.back().col < col) {
    cells.push_back({col, value});
    return;
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const TXlsxCell& c, int k) { return c.col < k; });
  if (it != cells.end() && it->col == col)
    it->value = value;
  else
    cells.insert(it, {col, value});
}

bool TXlsxPendingCells::Bounds(int& minRow, int& minCol, int& maxRow, int& maxCol) const {
  if (fRows.empty()) return false;
  minRow = fRows.begin()->first;
  maxRow = fRows.rbegin()->first;
  minCol = INT_MAX;
  maxCol = -1;
  for (const auto& [row, cells] : fRows) {
    if (cells.empty()) continue;
    minCol = std::min(minCol, cells.front().col);
    maxCol = std::max(maxCol, cells.back().col);
  }
  // When no row has any cells, both columns are reported as 0.
  if (maxCol < 0) minCol = maxCol = 0;
  return true;
}

bool ParseCellRef(const QString& ref, int& row, int& col) {
  int i = 0;
  int c = 0;
  const int n = ref.size();
  while (i < n && i < 4 && ref[i].isLetter() && ref[i].toUpper() >= QLatin1Char('A') &&
         ref[i].toUpper() <= QLatin1Char('Z')) {
    // Letters count in base 26 from 1: "AB" gives 1 × 26 + 2 = 28, which is column 27.
    c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    ++i;
  }
  // Up to four letters are read, so that a fourth letter fails here instead of being taken as part
  // of the row.
  if (i == 0 || i > 3 || i == n) return false;
  bool ok = false;
  const int r = ref.mid(i).toInt(&ok);
  // The rest must start with a digit and parse as a row number of at least 1.
  if (!ok || r < 1 || !ref[i].isDigit()) return false;
  row = r;
  col = c - 1;
  return true;
}

QString CellColumnName(int col) {
  QString out;
  // Uses bijective base 26: column 27 starts with n = 28, which gives 'B', then n = 1 gives 'A',
  // so the result is "AB".
  for (int n = col + 1; n > 0; n = (n - 1) / 26) out.prepend(QChar(char16_t('A' + (n - 1) % 26)));
  return out;
}

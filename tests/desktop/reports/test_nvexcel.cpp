// The workbook session against the shipped template: cells land where the
// cursor says, numbers stay numbers, and everything else survives unchanged.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "desktop/reports/nvexcel.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "tests/desktop/reports/xlsxreadback.h"

// Letters form a bijective base 26 with A as 0: "AB" is (1·26 + 2) − 1 = 27 and "ZZ" is 26·26 + 26
// − 1 = 701. More than two letters, no letters or a digit gives −1.
TEST(ExcelColumns, LettersAndIndices) {
  struct Case {
    const char* letters;
    int index;
  };
  for (const Case c : {Case{"A", 0},
                       {"Z", 25},
                       {"AA", 26},
                       {"AB", 27},
                       {"ab", 27},
                       {"BA", 52},
                       {"ZZ", 701},
                       {"", -1},
                       {"AAA", -1},
                       {"A1", -1}}) {
    EXPECT_EQ(TExcelSession::ColumnIndex(c.letters), c.index) << c.letters;
    // ColumnLetters returns upper case only, so the round trip is checked just for upper-case
    // valid cases; "ab" is skipped.
    if (c.index >= 0 && QString::fromLatin1(c.letters).toUpper() == QLatin1String(c.letters)) {
      EXPECT_EQ(TExcelSession::ColumnLetters(c.index), QString::fromLatin1(c.letters));
    }
  }
  // 702 would need three letters, which is beyond the two-letter limit, so it gives an empty
  // string, as does a negative index.
  EXPECT_EQ(TExcelSession::ColumnLetters(702), QString());
  EXPECT_EQ(TExcelSession::ColumnLetters(-1), QString());
  // The offset is added to the column's index: Z (25) + 1 = 26 is "AA", and B (1) + 27 = 28 is
  // "AC".
  EXPECT_EQ(TExcelSession::ColumnOffset("Z", 1), "AA");
  EXPECT_EQ(TExcelSession::ColumnOffset("B", 27), "AC");
}

TEST(ExcelSession, RangesNeedAnOpenWorkbook) {
  TRfExcelSession s;
  // Without a workbook a range comes back empty, and writing through the cursor does nothing.
  EXPECT_TRUE(s.CellRange("B", 5, "Temperature_Data").IsEmpty());
  s.WriteCell(1.0, "Temperature_Data");  // no workbook: nothing, no crash
  s.OpenWorkbook(ShippedTemplate());
  EXPECT_EQ(s.CellRange("B", 5, "Temperature_Data").Address(), "B5:B5");
  // Spans columns B to K on row 5.
  EXPECT_EQ(s.RowRange("B", 5, "Temperature_Data", 5, "K").Address(), "B5:K5");
}

TEST(ExcelSession, ShippedTemplateHasTheFourSheets) {
  TRfExcelSession s;
  s.OpenWorkbook(ShippedTemplate());
  EXPECT_TRUE(s.IsOpen);
  EXPECT_TRUE(s.IsAttached);
  for (const char* name : {"Temperature_Data", "Humidity_Data", "Magnitude_Data", "Phase_Data"})
    EXPECT_TRUE(s.SheetExists(name)) << name;
  // Sheet lookup is case-sensitive.
  EXPECT_FALSE(s.SheetExists("temperature_data"));
  EXPECT_FALSE(s.SheetExists("Sheet1"));
}

// The cursor starts at A1. NextColumn moves it right, NewRow returns it to column A of the next
// row, and WriteRow fills cells from the cursor onward. SetVisible(true) is what saves the output
// file.
TEST(ExcelSession, WritesCellsAndKeepsTheRestOfTheWorkbook) {
  QTemporaryDir dir;
  const QString out = dir.filePath("out.xlsx");
  TRfExcelSession s;
  s.OpenWorkbook(ShippedTemplate());
  s.OutputFile = out;
  s.NextColumn();
  s.WriteCell(QStringLiteral("Fridge"), "Temperature_Data");  // B1
  s.NewRow();
  s.WriteCell(QStringLiteral("2008-Mar-07 14:30"), "Temperature_Data");  // A2
  s.NextColumn();
  s.WriteRow(3, {21.25, QString(), -3.5}, "Temperature_Data");  // B2..D2
  s.SetVisible(true);
  ASSERT_EQ(s.WrittenFile(), out);

  const auto cells = ReadSheetCells(out, "Temperature_Data");
  EXPECT_EQ(cells.value("A1").text, "Sondel Temperature Data");  // the template's own
  EXPECT_EQ(cells.value("A1").style, "1");
  EXPECT_EQ(cells.value("B1").text, "Fridge");
  EXPECT_FALSE(cells.value("B1").isNumber);
  EXPECT_EQ(cells.value("A2").text, "2008-Mar-07 14:30");
  EXPECT_TRUE(cells.value("B2").isNumber);
  EXPECT_EQ(cells.value("B2").text, "21.25");
  EXPECT_FALSE(cells.contains("C2"));  // empty text leaves no cell
  EXPECT_EQ(cells.value("D2").text, "-3.5");
  // Cells are stored row by row, left to right, with written cells merged in among the template's.
  EXPECT_EQ(ReadCellOrder(out, "Temperature_Data"), QStringList({"A1", "B1", "A2", "B2", "D2"}));

  // Every part but the written sheet is stored exactly as in the template.
  const auto before = ReadParts(ShippedTemplate());
  const auto after = ReadParts(out);
  // The output holds exactly the template's parts. Comparing the raw bytes and the CRCs shows the
  // untouched parts are copied, not recompressed.
  ASSERT_EQ(before.keys(), after.keys());
  for (const auto& name : before.keys()) {
    if (name == "xl/worksheets/sheet1.xml") continue;
    EXPECT_EQ(before[name].raw, after[name].raw) << name.toStdString();
    EXPECT_EQ(before[name].crc, after[name].crc) << name.toStdString();
  }
  // The written sheet keeps its view, columns and margins, and its extent grows.
  const QByteArray sheet = after["xl/worksheets/sheet1.xml"].data;
  for (const char* kept :
       {"state=\"frozen\"", "<col min=\"1\" max=\"1\" width=\"20\"", "<pageMargins", "<dimension ref=\"A1:D2\"/>"})
    EXPECT_TRUE(sheet.contains(kept)) << kept;
  // The template on disk is untouched.
  QFile t(ShippedTemplate());
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  // The template is read again from disk to confirm that writing went only to OutputFile.
  EXPECT_EQ(ReadParts(ShippedTemplate())["xl/worksheets/sheet1.xml"].data, before["xl/worksheets/sheet1.xml"].data);
}

TEST(ExcelSession, OverwritingACellKeepsItsStyleAndOrder) {
  QTemporaryDir dir;
  const QString out = dir.filePath("styled.xlsx");
  TRfExcelSession s;
  s.OpenWorkbook(ShippedTemplate());
  s.OutputFile = out;
  // Out of order on purpose: the sheet must still list rows and cells in order.
  s.SetRangeValue(s.CellRange("C", 3, "Humidity_Data"), 3.0);
  s.SetRangeValue(s.CellRange("B", 3, "Humidity_Data"), 2.0);
  s.SetRangeValue(s.CellRange("A", 1, "Humidity_Data"), QStringLiteral(" New title "));
  s.SetRangeValue(s.CellRange("B", 1, "No_Such_Sheet"), 1.0);  // ignored
  s.SetVisible(true);
  const auto cells = ReadSheetCells(out, "Humidity_Data");
  EXPECT_EQ(cells.value("A1").text, " New title ");
  EXPECT_EQ(cells.value("A1").style, "1");
  // B3 and C3 land in column order even though C3 was written first, and the range on the missing
  // sheet left no trace.
  EXPECT_EQ(ReadCellOrder(out, "Humidity_Data"), QStringList({"A1", "B3", "C3"}));
}

TEST(ExcelSession, ClearingAStyledCellKeepsTheStyleOnly) {
  QTemporaryDir dir;
  const QString out = dir.filePath("cleared.xlsx");
  TRfExcelSession s;
  s.OpenWorkbook(ShippedTemplate());
  s.OutputFile = out;
  // The cursor is still at A1, which holds the template's bold title.
  s.WriteCell(QString(), "Phase_Data");  // A1 of the template, styled bold
  s.SetVisible(true);
  const auto cells = ReadSheetCells(out, "Phase_Data");
  // Unlike the unstyled C2 above, a styled cell cleared with empty text stays in the sheet,
  // keeping its style.
  ASSERT_TRUE(cells.contains("A1"));
  EXPECT_EQ(cells.value("A1").text, QString());
  EXPECT_EQ(cells.value("A1").style, "1");
}

// Covers a missing file, a legacy binary workbook and a file that is not a zip. Only the legacy
// case checks the message text; an empty expected message matches any message.
TEST(ExcelSession, RefusesWorkbooksItCannotOpen) {
  const struct {
    const char* name;
    const char* file;
    QByteArray bytes;  // null: no file
    const char* message;
  } cases[] = {
      {"missing", "missing.xlsx", QByteArray(), ""},
      {"legacy workbook", "old.xls", "\xD0\xCF\x11\xE0 legacy", ".xls"},
      {"not a zip", "junk.xlsx", "not a zip at all", ""},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.file);
    if (!c.bytes.isNull()) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    TRfExcelSession s;
    try {
      s.OpenWorkbook(path);
      ADD_FAILURE() << "the workbook must be refused";
    } catch (const EExcelError& e) {
      EXPECT_TRUE(e.Message().contains(c.message)) << e.what();
    }
    // After a refused workbook the session is not marked open.
    EXPECT_FALSE(s.IsOpen);
  }
}

// The output path is set to the template itself.
TEST(ExcelSession, NeverSavesOverItsTemplate) {
  QTemporaryDir dir;
  const QString copy = dir.filePath("template.xlsx");
  ASSERT_TRUE(QFile::copy(ShippedTemplate(), copy));
  const QByteArray before = [&] {
    QFile f(copy);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  TRfExcelSession s;
  s.OpenWorkbook(copy);
  s.OutputFile = copy;
  s.WriteCell(1.0, "Temperature_Data");
  // Saving over the file it opened throws, and the check below confirms the bytes on disk are
  // unchanged.
  EXPECT_THROW(s.SetVisible(true), EExcelError);
  QFile f(copy);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST(ExcelSession, OpenerReceivesTheWrittenWorkbook) {
  QTemporaryDir dir;
  QString opened;
  // The opener is shared by every session, so it is reset to an empty function below to keep it
  // from reaching other tests.
  TExcelSession::SetWorkbookOpener([&](const QString& f) { opened = f; });
  TRfExcelSession s;
  s.OpenWorkbook(ShippedTemplate());
  s.OutputFile = dir.filePath("shown.xlsx");
  s.SetVisible(true);
  TExcelSession::SetWorkbookOpener({});
  // The opener receives the output path, not the template's, and the file already exists when it
  // is called.
  EXPECT_EQ(opened, dir.filePath("shown.xlsx"));
  EXPECT_TRUE(QFile::exists(opened));
}

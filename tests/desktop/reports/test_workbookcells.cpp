// Date-time cells and the names of filled copies.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "desktop/reports/nvexcel.h"
#include "platform/daynumber.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "tests/desktop/reports/xlsxreadback.h"
#include "desktop/reports/xlsxstyles.h"

// A date-time must be written as a number carrying a date format, both in a template with a style
// sheet and in one without.
TEST(WorkbookCells, DateTimeCellsCarryTheirFormat) {
  QTemporaryDir dir;
  const QString bare = dir.filePath("bare.xlsx");
  ASSERT_TRUE(WriteWorkbook(bare, {"Temperature_Data"}));
  // The shipped template has a style sheet; the bare one has none and gets one.
  for (const QString& tpl : {ShippedTemplate(), bare}) {
    SCOPED_TRACE(tpl.toStdString());
    TRfExcelSession s;
    s.OpenWorkbook(tpl);
    s.OutputFile = dir.filePath("out.xlsx");
    const QDateTime when(QDate(2026, 12, 10), QTime(0, 0));
    // The date goes to A2; NextColumn moves the number to B2.
    s.CurrentRow = 2;
    s.WriteCell(when, "Temperature_Data");
    s.NextColumn();
    s.WriteCell(21.5, "Temperature_Data");
    s.SetVisible(true);
    const auto cells = ReadSheetCells(s.OutputFile, "Temperature_Data");
    ASSERT_TRUE(cells.value("A2").isNumber);
    // A2 must hold the numeric date serial of EncodeDateTime, not text.
    EXPECT_DOUBLE_EQ(cells.value("A2").text.toDouble(), EncodeDateTime(2026, 12, 10, 0, 0, 0, 0));
    EXPECT_EQ(DateTimeFormatOf(s.OutputFile, cells.value("A2").style), "yyyy-mmm-dd hh:mm");
    EXPECT_TRUE(cells.value("B2").style.isEmpty()) << "plain numbers keep no format";
    // Removed so the next template's pass starts without this pass's output.
    QFile::remove(s.OutputFile);
  }
}

// AddNumberFormatStyle returns the index of the cell format it appends: 2 after two existing xf
// entries, 1 after one, 0 in an empty cellXfs. Prefixed element names must work too.
TEST(WorkbookCells, StyleSheetsOfEveryShape) {
  struct Case {
    const char* xml;
    int index;  // the new cell format
  };
  const Case cases[] = {
      // cellXfs with two entries, no numFmts list
      {"<styleSheet xmlns=\"m\"><fonts count=\"1\"><font/></fonts><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
       "<xf numFmtId=\"14\"/></cellXfs></styleSheet>",
       2},
      // a numFmts list already, with prefix
      {"<x:styleSheet xmlns:x=\"m\"><x:numFmts count=\"1\"><x:numFmt numFmtId=\"170\" formatCode=\"0.0\"/></x:numFmts>"
       "<x:cellXfs count=\"1\"><x:xf numFmtId=\"170\"/></x:cellXfs></x:styleSheet>",
       1},
      // an empty cellXfs
      {"<styleSheet xmlns=\"m\"><cellXfs/></styleSheet>", 0},
  };
  for (const Case& c : cases) {
    QByteArray xml(c.xml);
    QString error;
    EXPECT_EQ(AddNumberFormatStyle(xml, "yyyy-mmm-dd hh:mm", &error), c.index) << c.xml << " " << error;
    EXPECT_TRUE(xml.contains("formatCode=\"yyyy-mmm-dd hh:mm\"")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("numFmtId=\"164\" formatCode=\"0.0\"")) << "ids stay unique";
  }
  QByteArray notStyles("<worksheet/>");
  // A document that is not a style sheet gives -1.
  EXPECT_EQ(AddNumberFormatStyle(notStyles, "x"), -1);
}

TEST(WorkbookCells, FilledCopyKeepsTheTemplateKindAndNeverOverwrites) {
  TIsolatedEnvironment env;  // the exports go to its home's documents folder
  QTemporaryDir dir;
  for (const char* suffix : {"xlsx", "xlsm"}) {
    SCOPED_TRACE(suffix);
    const QString tpl = dir.filePath(QStringLiteral("Book.%1").arg(suffix));
    ASSERT_TRUE(QFile::copy(ShippedTemplate(), tpl));
    QStringList written;
    for (int i = 0; i < 3; ++i) {  // well within one second
      TRfExcelSession s;
      s.OpenWorkbook(tpl);
      s.WriteCell(QString::number(i), "Temperature_Data");
      s.SetVisible(true);
      written << s.WrittenFile();
    }
    // Distinct paths after removing duplicates prove no export reused another's file name.
    written.removeDuplicates();
    EXPECT_EQ(written.size(), 3) << written.join(", ").toStdString();
    for (const QString& f : written) {
      EXPECT_TRUE(f.endsWith(QStringLiteral(".") + suffix)) << f.toStdString();
      // The content types part declares the workbook kind, so an equal part means an xlsm copy
      // stays macro-enabled.
      EXPECT_EQ(ReadParts(f).value("[Content_Types].xml").data, ReadParts(tpl).value("[Content_Types].xml").data);
    }
    QStringList firsts;
    for (const QString& f : written) firsts << ReadSheetCells(f, "Temperature_Data").value("A1").text;
    // Sorted, so the check does not depend on the order the exports were written in.
    firsts.sort();
    EXPECT_EQ(firsts, QStringList({"0", "1", "2"})) << "each export kept its own file";
  }
}

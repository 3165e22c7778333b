// Spreadsheet and CSV export of collected data.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "desktop/reports/csvexport.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfnotifier.h"
#include "tests/desktop/reports/exportfixture.h"
#include "tests/support/isolatedenvironment.h"
#include "platform/daynumber.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/rfdataexport.h"
#include "tests/desktop/reports/xlsxreadback.h"

namespace {

// Registers itself as the notifier for its lifetime and records each message, icon and help
// context in order; the destructor unregisters it, so messages after its scope ends are no longer
// captured here.
class TCaptureNotifier : public TRfNotifier {
 public:
  TCaptureNotifier() { SetNotifier(this); }
  ~TCaptureNotifier() override { SetNotifier(nullptr); }
  void ShowMessage(const QString& text, TMsgIcon icon, int helpContext) override {
    messages << text;
    icons << icon;
    contexts << helpContext;
  }
  QStringList messages;
  QList<TMsgIcon> icons;
  QList<int> contexts;
};

class Export : public ::testing::Test {
 protected:
  // The fixture is written under the session data path and read before each test runs, and the
  // output is routed into the temporary folder so Out() finds it.
  void SetUp() override {
    gSondelSettings->SetSessionDataPath(fSettings.Path("data"));
    fFile = WriteExportFixture(fSettings.Path("data"));
    fExport.Collector->ReadFiles(QStringList{fFile});
    fExport.ExcelLink->OutputFile = fSettings.Path("out.xlsx");
  }
  QString Out() const { return fSettings.Path("out.xlsx"); }

  TIsolatedEnvironment fSettings;
  QString fFile;
  TRFDataExport fExport;
};

}  // namespace

TEST_F(Export, FillsTemperatureAndHumiditySheets) {
  fExport.ExportTemperature = true;
  fExport.ExportHumidity = true;
  ASSERT_TRUE(fExport.ExportToTemplate(ShippedTemplate(), nullptr));
  EXPECT_TRUE(fExport.IsOpened);
  ASSERT_TRUE(QFile::exists(Out()));

  const auto t = ReadSheetCells(Out(), "Temperature_Data");
  const auto h = ReadSheetCells(Out(), "Humidity_Data");
  const QString deg = QStringLiteral("\u00B0");
  // Columns follow the fixture's channel order: unnamed 1234 is headed by its serial, Cold Room by
  // its name, and 3000, never received, as Unassigned.
  EXPECT_EQ(t.value("B1").text, "Tx 1234 (" + deg + "C)");
  EXPECT_EQ(t.value("C1").text, "Cold Room (" + deg + "C)");
  EXPECT_EQ(t.value("D1").text, "Unassigned (" + deg + "C)");
  EXPECT_EQ(h.value("B1").text, "Tx 1234 (% RH)");
  EXPECT_EQ(h.value("C1").text, "Cold Room (% RH)");
  EXPECT_EQ(h.value("D1").text, "Unassigned (% RH)");
  for (const auto* sheet : {&t, &h}) {
    EXPECT_EQ(sheet->value("A1").text, "Time");
    // Time cells are day numbers shown with the date-time format.
    EXPECT_TRUE(sheet->value("A2").isNumber);
    // Row 1 holds headings, so row n + 1 is scan n: A2 is 14:30, A4 14:32 and A5 the last scan at
    // 14:33.
    EXPECT_NEAR(sheet->value("A2").text.toDouble(), EncodeDateTime(2008, 3, 7, 14, 30, 0, 0), 1e-9);
    EXPECT_NEAR(sheet->value("A4").text.toDouble(), EncodeDateTime(2008, 3, 7, 14, 32, 0, 0), 1e-9);
    EXPECT_NEAR(sheet->value("A5").text.toDouble(), EncodeDateTime(2008, 3, 7, 14, 33, 0, 0), 1e-9)
        << "the last scan is exported too";
    EXPECT_EQ(DateTimeFormatOf(Out(), sheet->value("A2").style), "yyyy-mmm-dd hh:mm");
    EXPECT_FALSE(sheet->contains("A6"));
    // A missing cell, not a zero, marks no value: 3000 was never received and 1234's 14:31 reading
    // has size 0.
    EXPECT_FALSE(sheet->contains("D2")) << "never received: empty";
    EXPECT_FALSE(sheet->contains("B3")) << "invalid reading: empty";
    EXPECT_FALSE(sheet->contains("E1"));
  }
  EXPECT_TRUE(t.value("B2").isNumber);
  EXPECT_EQ(t.value("B2").text, "20");
  EXPECT_EQ(t.value("C2").text, "4");
  EXPECT_EQ(h.value("C2").text, "50");
  EXPECT_EQ(h.value("C3").text, "51");
  // 1234 is a red sensor, so its humidity cell is left out rather than written as 0.
  EXPECT_FALSE(h.contains("B2")) << "a temperature sensor has no humidity, not 0";
  // 1234 is missing from the 14:32 scan: Cold Room's readings stay in its own column.
  EXPECT_FALSE(t.contains("B4"));
  EXPECT_EQ(t.value("C4").text, "4");
  EXPECT_EQ(h.value("C4").text, "52");
  // Sheets that were not chosen are left as they were.
  EXPECT_EQ(ReadCellOrder(Out(), "Phase_Data"), QStringList({"A1"}));
  // Titles come in column order, B to D.
  EXPECT_EQ(fExport.Titles(), QStringList({"Tx 1234", "Cold Room", "Unassigned"}));
}

// Temperatures convert as C * 1.8 + 32: 20 gives 68 and 4 gives 39.2; humidity values and their
// heading stay as they are.
TEST_F(Export, FahrenheitSiteGetsDegreesFahrenheitNamedInTheHeadings) {
  gSondelSettings->SetMetric(false);
  fExport.ExportTemperature = true;
  fExport.ExportHumidity = true;
  ASSERT_TRUE(fExport.ExportToTemplate(ShippedTemplate(), nullptr));
  const auto t = ReadSheetCells(Out(), "Temperature_Data");
  const auto h = ReadSheetCells(Out(), "Humidity_Data");
  EXPECT_EQ(t.value("C1").text, QStringLiteral("Cold Room (\u00B0F)"));
  EXPECT_EQ(t.value("B2").text, "68");    // 20 degC
  EXPECT_EQ(t.value("C2").text, "39.2");  // 4 degC
  EXPECT_EQ(h.value("C1").text, "Cold Room (% RH)");
  EXPECT_EQ(h.value("C2").text, "50") << "humidity is no temperature";
}

// Each case chooses one quantity whose sheet is missing: humidity with only a temperature sheet,
// temperature with only a humidity sheet, and conductivity with Temperature and Magnitude but no
// Phase. The export must fail with that one error message, help context 601, and no output file.
TEST_F(Export, TemplateWithoutTheNeededSheet) {
  struct Case {
    QStringList sheets;
    bool t, h, c;
    const char* message;
  };
  const Case cases[] = {
      {{"Temperature_Data"},
       false,
       true,
       false,
       "Selected template is not prepared to receive relative humidity data."},
      {{"Humidity_Data"}, true, false, false, "Selected template is not prepared to receive temperature data."},
      {{"Temperature_Data", "Magnitude_Data"},
       false,
       false,
       true,
       "Selected template is not prepared to receive conductivity data."},
  };
  for (const Case& c : cases) {
    const QString tpl = fSettings.Path("partial.xlsx");
    // Removed first so WriteWorkbook writes this case's sheets and not the previous case's file.
    QFile::remove(tpl);
    ASSERT_TRUE(WriteWorkbook(tpl, c.sheets));
    // A fresh notifier and export per case keep messages and choices from leaking between cases.
    TCaptureNotifier notifier;
    TRFDataExport e;
    e.Collector->ReadFiles(QStringList{fFile});
    e.ExcelLink->OutputFile = fSettings.Path("never.xlsx");
    e.ExportTemperature = c.t;
    e.ExportHumidity = c.h;
    e.ExportConductivity = c.c;
    EXPECT_FALSE(e.ExportToTemplate(tpl, nullptr));
    ASSERT_EQ(notifier.messages, QStringList{c.message});
    EXPECT_EQ(notifier.icons.front(), TMsgIcon::Error);
    EXPECT_EQ(notifier.contexts.front(), 601);
    EXPECT_FALSE(QFile::exists(fSettings.Path("never.xlsx")));
  }
}

// Conductivity fills Temperature, Magnitude and Phase together and leaves Humidity_Data with only
// A1.
TEST_F(Export, ConductivityFillsItsThreeSheets) {
  fExport.ExportConductivity = true;
  ASSERT_TRUE(fExport.ExportToTemplate(ShippedTemplate(), nullptr));
  for (const char* sheet : {"Temperature_Data", "Magnitude_Data", "Phase_Data"}) {
    const auto cells = ReadSheetCells(Out(), sheet);
    // Magnitude and phase are the receiver's figures, without a unit.
    EXPECT_EQ(cells.value("C1").text, QString(sheet) == "Temperature_Data" ? QStringLiteral("Cold Room (\u00B0C)")
                                                                           : QStringLiteral("Cold Room"))
        << sheet;
    // All three sheets share the same time rows, so A3 is 14:31 on each.
    EXPECT_NEAR(cells.value("A3").text.toDouble(), EncodeDateTime(2008, 3, 7, 14, 31, 0, 0), 1e-9) << sheet;
  }
  // Cold Room's magnitude cell holds 0, unlike the cells left out for missing temperatures.
  EXPECT_EQ(ReadSheetCells(Out(), "Magnitude_Data").value("C2").text, "0");
  EXPECT_EQ(ReadCellOrder(Out(), "Humidity_Data"), QStringList({"A1"}));
}

// The CSV starts with a byte order mark, ends lines with CRLF and gives each sensor a temperature
// and a humidity column. Empty fields mark no value: 1234 has no humidity, is invalid at 14:31 and
// absent at 14:32; its 14:33 value is 20 + 3.
TEST_F(Export, CsvHasTheSameRows) {
  const QString csv = fSettings.Path("out.csv");
  QString error;
  TCsvExportOptions options;
  options.Temperature = true;
  options.Humidity = true;
  ASSERT_TRUE(ExportCsv(*fExport.Collector, options, csv, &error)) << error.toStdString();
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  const QString deg = QStringLiteral("\u00B0");
  const QString expected = "\uFEFFTime,Tx 1234 Temperature (" + deg +
                           "C),Tx 1234 Humidity (% RH),Cold Room Temperature (" + deg +
                           "C),Cold Room Humidity (% RH),Unassigned Temperature (" + deg +
                           "C),Unassigned Humidity (% RH)\r\n"
                           "2008-03-07 14:30,20,,4,50,,\r\n"
                           "2008-03-07 14:31,,,4,51,,\r\n"
                           "2008-03-07 14:32,,,4,52,,\r\n"
                           "2008-03-07 14:33,23,,4,53,,\r\n";
  EXPECT_EQ(text, expected);

  // Nothing chosen: every quantity the data holds, here the same two.
  TCsvExportOptions none;
  // The same path is written again, so the read below sees only this second output.
  ASSERT_TRUE(ExportCsv(*fExport.Collector, none, csv, &error));
  QFile g(csv);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(g.readAll()), expected);
}

TEST_F(Export, CsvForADecimalCommaLocaleInFahrenheit) {
  gSondelSettings->SetMetric(false);
  const QString csv = fSettings.Path("de.csv");
  TCsvExportOptions options;
  options.Temperature = true;
  // A German locale switches to a semicolon separator and a decimal comma; turning the byte order
  // mark off makes the text start at Time. 23 degrees gives 73.4, written 73,4, and 4 gives 39,2.
  SetCsvFormatForLocale(options, QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(options.Separator, QLatin1Char(';'));
  EXPECT_TRUE(options.DecimalComma);
  options.ByteOrderMark = false;
  QString error;
  ASSERT_TRUE(ExportCsv(*fExport.Collector, options, csv, &error)) << error.toStdString();
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString deg = QStringLiteral("\u00B0");
  EXPECT_EQ(QString::fromUtf8(f.readAll()), "Time;Tx 1234 Temperature (" + deg + "F);Cold Room Temperature (" + deg +
                                                "F);Unassigned Temperature (" + deg +
                                                "F)\r\n"
                                                "2008-03-07 14:30;68;39,2;\r\n"
                                                "2008-03-07 14:31;;39,2;\r\n"
                                                "2008-03-07 14:32;;39,2;\r\n"
                                                "2008-03-07 14:33;73,4;39,2;\r\n");
  // An English US locale keeps the comma separator and a decimal point.
  TCsvExportOptions english;
  SetCsvFormatForLocale(english, QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(english.Separator, QLatin1Char(','));
  EXPECT_FALSE(english.DecimalComma);
}

// A field is quoted when it holds the separator, a double quote or a newline, and inner quotes are
// doubled; an empty field stays empty.
TEST(Csv, FieldQuoting) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {Case{"plain", "plain"},
                       {"a,b", "\"a,b\""},
                       {"say \"hi\"", "\"say \"\"hi\"\"\""},
                       {"two\nlines", "\"two\nlines\""},
                       {"", ""}})
    EXPECT_EQ(CsvField(c.in), QString::fromLatin1(c.out)) << c.in;
  // With ';' as separator a decimal comma no longer forces quoting, but a semicolon does.
  EXPECT_EQ(CsvField("20,5", QLatin1Char(';')), "20,5");
  EXPECT_EQ(CsvField("a;b", QLatin1Char(';')), "\"a;b\"");
}

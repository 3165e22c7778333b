// The chart page of stored data: gaps, day steps across the year, series kept
// off, several days, printing, and a chart with nothing valid dropped.
#include "tests/desktop/ui/datapagesfixture.h"

#include "tests/support/datafixtures.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/qcpchart.h"

#include <qcustomplot.h>

#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

class TestChartView : public TDataPagesTest {
  Q_OBJECT
 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void chartDrawsGapsAndStepsByDay() {
    const TDateTime day = EncodeDate(2023, 12, 31);
    QVERIFY(WriteDay(Name(day, "R1"), day, 60, 20, 29));  // ten minutes without a scan
    QVERIFY(WriteDay(Name(day + 1, "R1"), day + 1));
    TframeChartView* chart = OpenChart(day, "R1");
    QVERIFY(chart);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Collected data for Dec 31, 2023"));
    QCOMPARE(chart->LegendTitles(), QStringList({QStringLiteral("Fridge (T)"), QStringLiteral("Tx 2001 (T)")}));
    TChartSeries* fridge = chart->Chart()->Shown().first();
    const QCPGraph* graph = chart->Chart()->Graph(fridge);
    QVERIFY(graph);
    // Missing minutes are breaks in the line, not points.
    QCOMPARE(NaNs(graph), 10);
    QCOMPARE(graph->dataCount(), 60);
    QCOMPARE(chart->Chart1->xAxis->tickLabelRotation(), 90.0);
    QVERIFY(chart->Chart1->yAxis->range().upper > 4.5 + 0.59);
    QVERIFY(chart->btnNext->isEnabled());
    QVERIFY(!chart->btnPrior->isEnabled());

    // A series switched off stays off when the next day is loaded.
    chart->ChartListBox1->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(chart->SeriesActivity.contains(QStringLiteral("Fridge (T)=0")));
    chart->btnNext->click();  // across the turn of the year
    QCOMPARE(chart->Year, 2024);
    QCOMPARE(chart->Julian, 1);
    QCOMPARE(chart->GetCaption(), QStringLiteral("Collected data for Jan 01, 2024"));
    QCOMPARE(chart->ChartListBox1->item(0)->checkState(), Qt::Unchecked);
    QVERIFY(!chart->Chart()->SeriesActive(chart->Chart()->Shown().first()));
    QVERIFY(chart->btnPrior->isEnabled());
    chart->btnSelectAll->click();
    QVERIFY(chart->Chart()->SeriesActive(chart->Chart()->Shown().first()));
    QVERIFY(chart->SeriesActivity.contains(QStringLiteral("Fridge (T)=1")));
    chart->btnSelectNone->click();
    QCOMPARE(chart->ChartListBox1->item(1)->checkState(), Qt::Unchecked);
    chart->btnPrior->click();
    QCOMPARE(chart->Year, 2023);
    QCOMPARE(chart->Julian, 365);

    // Two days: one caption for both, no day navigation.
    chart->Files = QStringList{Name(day, "R1"), Name(day + 1, "R1")};
    QVERIFY(chart->LoadData(false) > 0);
    QCOMPARE(chart->GetCaption(), QStringLiteral("Collected data for multiple days."));
    QVERIFY(chart->pnlNavigate->isHidden());

    // The chart prints: a PDF printer stands in for the preview's printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(DataFilePath("chart.pdf"));
    chart->PrintChart(&printer);
    QVERIFY(QFileInfo(DataFilePath("chart.pdf")).size() > 1000);
  }

  void chartWithNothingValidIsDropped() {
    const TDateTime day = EncodeDate(2024, 3, 5);
    {
      // Readings whose size does not fit their sensor type: none is valid.
      TRFDataStreamWriter writer;
      QDir().mkpath(QFileInfo(Name(day, "R1")).path());
      QVERIFY(writer.Create(Name(day, "R1"), day, 1, 30));
      for (int i = 0; i < 30; ++i) {
        TRFScan scan;
        scan.Time = day + i / 1440.0;
        TRFScanChannel c = Channel(1, "Fridge", 1234, kPortRed, 4.0);
        c.Size = 0;
        scan.Channels << c;
        QVERIFY(writer.WriteScan(scan));
      }
    }
    TMessageDlgRecorder boxes;
    TframeChartView* chart = OpenChart(day, "R1");
    QVERIFY(!chart);
    QVERIFY(boxes.Texts().contains(QStringLiteral("No valid data in selected archive.")));
    QVERIFY(!fWindow->CachedPage(TfrmConfiguration::PageKey("TframeChartView", pnStoredChart, QString())));
  }
};

SONDEL_DATA_PAGES_TEST_MAIN(TestChartView)

#include "tst_chartview.moc"

// The pages for stored and live data: data selector and calendar, chart,
// live view, CSV and spreadsheet export, monthly report. Data files are
// written with the suite's writer; the service is scripted, or the logging
// engine stand-in for the live view.
#include "tests/desktop/ui/uitestsupport.h"

#include "datafixtures.h"

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/reports/render/reportrenderer.h"
#include "desktop/reports/reportmodel.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/desktopnotifier.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/dataavailcalendar.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/framedataview.h"
#include "desktop/ui/pages/frameexcelexportview.h"
#include "desktop/ui/pages/framereportselectorview.h"
#include "desktop/ui/pages/frmintervalselect.h"
#include "desktop/ui/pages/qcpchart.h"
#include "desktop/ui/pages/reportframemonthstats.h"
#include "nvlib/widgets/nvprogress.h"
#include "outside/logging_engine/loggingengine.h"
#include "platform/daynumber.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>
#include <cmath>
#include <cstring>

namespace {
// Gives the 1-based day of the year by subtracting 1 January of the same year from the whole-day
// part of t. Example: 31 December 2023 is 364 days after 1 January, giving 365; the same date in
// 2024 gives 366.
int DayOfYear(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return int(int(t) - EncodeDate(y, 1, 1)) + 1;
}

// One day of one 8-slot receiver: "Fridge" (1234, red temperature) and an
// unnamed temperature/humidity transmitter (2001); minutes in skip have no scan.
bool WriteDay(const QString& path, TDateTime day, int scans = 60, int skipFrom = -1, int skipTo = -1,
              double temperature = 4.5) {
  // The folder is made first, so paths with a month subfolder can be created by the writer.
  QDir().mkpath(QFileInfo(path).absolutePath());
  TRFDataStreamWriter writer;
  // Any failure to create or write stops at once with false; callers wrap the call in QVERIFY.
  if (!writer.Create(path, day, 1, scans)) return false;
  for (int i = 0; i < scans; ++i) {
    // Scans from skipFrom to skipTo, both ends included, are left out, and the defaults of -1
    // match no index. Example: 20 and 29 drop ten minutes, the ten NaN points the chart test
    // expects.
    if (i >= skipFrom && i <= skipTo) continue;
    TRFScan scan;
    // Scan i lies one second after the start of minute i; for example, i = 30 gives 00:30:01.
    scan.Time = day + double(i) / 1440.0 + 1.0 / 86400.0;
    // Fridge rises 0.01 per minute, so 60 scans end at 4.5 + 0.59. The second transmitter keeps
    // fixed values of 21.0 and 45.0.
    scan.Channels << Channel(1, "Fridge", 1234, kPortRed, temperature + i * 0.01)
                  << Channel(2, "", 2001, kPortTempHum, 21.0, 45.0);
    if (!writer.WriteScan(scan)) return false;
  }
  writer.Close();
  return true;
}

QByteArray TxRecord(quint32 sn, uint8_t port, double temperature, double humidity) {
  TTxMod r;
  // Zeroing first leaves every field and byte not set below at zero, so the bytes sent through
  // base64 are the same on each run.
  std::memset(&r, 0, sizeof r);
  r.sn = sn;
  r.port = port;
  r.size = 6;
  r.led = 1;
  const qint16 t = qint16(std::lround(temperature * 10));
  const quint16 h = quint16(std::lround(humidity * 10));
  r.data[0] = uint8_t(quint16(t) >> 8);
  r.data[1] = uint8_t(quint16(t) & 0xFF);
  r.data[2] = uint8_t(h >> 8);
  r.data[3] = uint8_t(h & 0xFF);
  return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

// Counts the points stored as NaN, the form the chart uses for breaks in the line.
int NaNs(const QCPGraph* graph) {
  int n = 0;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
    if (std::isnan(it->value)) ++n;
  return n;
}
}  // namespace

// Drives the data pages of the configuration window against a scripted service and writes data
// files into a temporary folder. Each slot gets a new environment, folder and window from init()
// and gives them up in cleanup().
class TestDataPages : public QObject {
  Q_OBJECT
 private slots:
  // Order matters here. The temporary folder must exist before the settings point the documents
  // and session paths at it. The window is built only after the settings and the RCVRS reply are
  // in place.
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    fDataDir = std::make_unique<QTemporaryDir>();
    QVERIFY(fData.isValid());
    gSondelSettings->SetDocsPath(fData.path());
    gSondelSettings->SetSessionDataPath(fData.path());  // local files, not the service's list
    // An interval of 0 means the live caption has no interval suffix, as the "none" row of
    // liveCaptionSuffixes shows.
    gSondelSettings->SetLiveViewInterval(0);
    // The scripted receiver list names R1 and R2.
    fEnv->Service.SetReply(QStringLiteral("RCVRS "),
                           {QStringLiteral("OK"), QStringLiteral("R1"), QStringLiteral("1"), QStringLiteral("R2"),
                            QStringLiteral("1"), QStringLiteral("END")});
    fWindow = new TfrmConfiguration(nullptr);
  }
  void cleanup() {
    // A QPointer reads null if the window is already gone, and deleting null does nothing. The
    // window is deleted before the environment and data folder it was built on.
    delete fWindow.data();
    // The hooks hold lambdas that capture a finished test's locals by reference, so they are
    // cleared before the next test.
    TfrmDataView::SaveFileNameHook = nullptr;
    TreportFrameMonthStats::PreviewHook = nullptr;
    fEnv.reset();
    fDataDir.reset();
  }

  void windowCarriesTheDataCommands() {
    QVERIFY(fWindow->actViewDataLocal->isVisible());
    QVERIFY(fWindow->actViewDataLive->isVisible());
    QVERIFY(fWindow->actExportToExcel->isVisible());
    QVERIFY(fWindow->actExportToCSV->isVisible());
    QVERIFY(fWindow->actReportSelector->isVisible());
    // Viewing and the exports use two different data selector pages.
    fWindow->actViewDataLocal->trigger();
    auto* view = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(view);
    QCOMPARE(view->Mode(), 1);
    QCOMPARE(view->btnViewData->text(), QStringLiteral("View Data"));
    fWindow->actExportToCSV->trigger();
    auto* csv = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    // The CSV command opens a second selector object, not the viewing one, with its own mode and
    // button text.
    QVERIFY(csv && csv != view);
    QCOMPARE(csv->Mode(), 3);
    QCOMPARE(csv->btnViewData->text(), QStringLiteral("Export Data"));
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Data Selector"));
  }

  // Writes files for today, yesterday, 30 December 2023 to 2 January 2024 for both receivers, and
  // 31 December 2024. It then checks availability, date clamping, the explanation text and a
  // multi-day selection on local files.
  void selectorRulesOnLocalFiles() {
    const TDateTime today = Date();
    QVERIFY(WriteDay(Name(today, "R1"), today));
    QVERIFY(WriteDay(Name(today - 1, "R1"), today - 1));
    for (TDateTime d = EncodeDate(2023, 12, 30); d <= EncodeDate(2024, 1, 2); d += 1) {
      QVERIFY(WriteDay(Name(d, "R1"), d));
      QVERIFY(WriteDay(Name(d, "R2"), d));
    }
    QVERIFY(WriteDay(Name(EncodeDate(2024, 12, 31), "R1"), EncodeDate(2024, 12, 31)));

    fWindow->actViewDataLocal->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QVERIFY(!page->Remote);
    // Today has a file but is never available; yesterday is, and is selected at start.
    QVERIFY(!page->DataAvailable(YearOf(today), DayOfYear(today)));
    QVERIFY(page->DataAvailable(YearOf(today - 1), DayOfYear(today - 1)));
    // On 1 January, yesterday falls in the previous year, so the calendar checks on today's year
    // are skipped.
    if (DayOfYear(today) > 1) {
      QCOMPARE(page->daCal->SelectedJulian(), DayOfYear(today) - 1);
      // Its one receiver is chosen, so the button is ready.
      QCOMPARE(page->lbReceivers->count(), 1);
      QCOMPARE(page->SelectedReceiver(), QStringLiteral("R1"));
      QVERIFY(page->btnViewData->isEnabled());
      QVERIFY(!page->pbProgress->isHidden());
    }
    // Today in a date edit becomes yesterday.
    page->ceDateTo->setDate(QDateTimeFromDayNumber(today).date());
    QCOMPARE(page->ceDateTo->date(), QDateTimeFromDayNumber(today - 1).date());
    // A date three days ahead is also pulled back to yesterday.
    page->ceDateFrom->setDate(QDateTimeFromDayNumber(today + 3).date());
    QCOMPARE(page->ceDateFrom->date(), QDateTimeFromDayNumber(today - 1).date());

    // "Sample": no offsets, no sampling part.
    page->cbSampleInterval->setCurrentIndex(0);
    QVERIFY(page->pnlIntervalOffsetStart->isHidden());
    QVERIFY(!page->lblDataRangeExplanation->text().contains(QStringLiteral("sampling")));
    // "30 minutes" from 06:00 to 18:00 for temperature and humidity.
    page->cbSampleInterval->setCurrentText(QStringLiteral("30 minutes"));
    page->eseStartHours->setValue(6);
    page->eseEndHours->setValue(18);
    page->eseEndMinutes->setValue(0);
    page->chkbxRH->setChecked(true);
    // UpdateExplanation is called directly before the text is read.
    page->UpdateExplanation();
    QVERIFY(!page->pnlIntervalOffsetStart->isHidden());
    QVERIFY2(page->lblDataRangeExplanation->text().endsWith(
                 QStringLiteral(" sampling every 30 minutes starting at 06:00 ending at 18:00 for "
                                "temperature,relative humidity")),
             qPrintable(page->lblDataRangeExplanation->text()));

    // 30 December to 2 January: four days of two years, four files of the chosen receiver.
    page->daCal->SetSelectedYear(2023);
    page->daCal->SetSelectedJulian(364);
    page->FillReceivers();
    // Both receivers have a file on the selected day, so both are listed.
    QCOMPARE(page->lbReceivers->count(), 2);
    page->lbReceivers->setCurrentRow(
        page->lbReceivers->row(page->lbReceivers->findItems("R2", Qt::MatchExactly).first()));
    // Setting the end date extends the selection from day 364 into the next year's numbering, up
    // to day 2 of 2024.
    page->ceDateTo->setDate(QDate(2024, 1, 2));
    QCOMPARE(page->daCal->SelectedDays, QStringList({QStringLiteral("2023=364"), QStringLiteral("2023=365"),
                                                     QStringLiteral("2024=1"), QStringLiteral("2024=2")}));
    // The files follow the chosen receiver R2, in day order from the first selected day to the
    // last.
    const QStringList files = page->SelectedFiles();
    QCOMPARE(files.size(), 4);
    QVERIFY(files.first().endsWith(QStringLiteral("2023-Dec-30_R2.drc")));
    QVERIFY(files.last().endsWith(QStringLiteral("2024-Jan-02_R2.drc")));
    QVERIFY(page->lblDataRangeExplanation->text().startsWith(
        QStringLiteral("Selected data for 30-Dec-2023 thru 02-Jan-2024 from receiver R2")));

    // The last day of a leap year can be picked on the calendar.
    page->daCal->SetSelectedYear(2024);
    page->daCal->SetSelectedJulian(350);
    int row = 0, col = 0;
    // FindCell gives the grid position of day 366 in the month shown.
    QVERIFY(FindCell(page->daCal, 366, row, col));
    QVERIFY(page->daCal->SelectCell(row, col));
    QCOMPARE(page->daCal->SelectedJulian(), 366);
    QCOMPARE(page->lblMonthYear->text(), QStringLiteral("December 2024"));
  }

  void calendarMovesAcrossYearsAndByKeys() {
    // A bare calendar whose data check reports only days 3 and 10 of 2024.
    TDataAvailCalendar cal;
    cal.OnDataAvailCheck = [](int year, int day) { return year == 2024 && (day == 3 || day == 10); };
    cal.SetSelectedYear(2023);
    cal.SetSelectedJulian(350);  // 16 December
    // 16 December is day 350. One month on, 16 January is day 16 of 2024, and stepping back
    // returns to day 350 of 2023.
    cal.NextMonth();
    QCOMPARE(cal.SelectedYear(), 2024);
    QCOMPARE(cal.SelectedJulian(), 16);  // 16 January
    cal.PriorMonth();
    QCOMPARE(cal.SelectedYear(), 2023);
    QCOMPARE(cal.SelectedJulian(), 350);
    // Cells without data cannot be picked; arrows jump to the next day with data.
    cal.SetSelectedYear(2024);
    cal.SetSelectedJulian(1);
    int row = 0, col = 0;
    QVERIFY(FindCell(&cal, 2, row, col));
    // Day 2 has no data, so SelectCell refuses it.
    QVERIFY(!cal.SelectCell(row, col));
    QTest::keyClick(&cal, Qt::Key_Right);
    QCOMPARE(cal.SelectedJulian(), 3);
    QTest::keyClick(&cal, Qt::Key_Right);
    QCOMPARE(cal.SelectedJulian(), 10);
    QTest::keyClick(&cal, Qt::Key_Left);
    QCOMPARE(cal.SelectedJulian(), 3);
    // PageDown moves one month, from 3 January to 3 February: 31 + 3 = 34. The data check reports
    // nothing for that day.
    QTest::keyClick(&cal, Qt::Key_PageDown);
    QCOMPARE(cal.SelectedJulian(), 34);
    // A range is inclusive; equal ends give none.
    QCOMPARE(cal.SelectRange(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 28)), 3);
    QVERIFY(cal.SelectedDays.contains(QStringLiteral("2024=60")));
    QCOMPARE(cal.SelectRange(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1)), 0);
  }

  void remoteNamesComeFromTheServiceList() {
    // An empty session data path makes the page remote, so availability and receivers come from
    // the FILES reply rather than from a folder.
    gSondelSettings->SetSessionDataPath(QString());
    // Names with and without a month folder are both read. Day 2 has R7 and R8; day 3 has only R7.
    fEnv->Service.SetReply(QStringLiteral("FILES "), {QStringLiteral("2024-01\\2024-Jan-02_R7.drc"),
                                                      QStringLiteral("2024-01\\2024-Jan-02_R8.drc"),
                                                      QStringLiteral("2024-Jan-03_R7.drc"), QStringLiteral("END")});
    fWindow->actViewDataLocal->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QVERIFY(page->Remote);
    QVERIFY(page->DataAvailable(2024, 2));
    QVERIFY(page->DataAvailable(2024, 3));
    QVERIFY(!page->DataAvailable(2024, 4));
    page->daCal->SetSelectedYear(2024);
    page->daCal->SetSelectedJulian(2);
    page->FillReceivers();
    QCOMPARE(page->lbReceivers->count(), 2);
    page->lbReceivers->setCurrentRow(0);
    // The chosen file is returned exactly as the service listed it, folder and backslash included.
    QCOMPARE(page->SelectedFiles(), QStringList{QStringLiteral("2024-01\\2024-Jan-02_R7.drc")});
    QVERIFY(page->lblDataRangeExplanation->text().contains(QStringLiteral(" from remote receiver R7")));
  }

  // Writes 31 December 2023 with a gap and a full 1 January 2024. It then checks the graph, day
  // navigation across the year, series state, a two-day load and printing.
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
    // 60 points in all: 50 readings and 10 NaN breaks.
    QCOMPARE(graph->dataCount(), 60);
    QCOMPARE(chart->Chart1->xAxis->tickLabelRotation(), 90.0);
    // The top of the axis must reach the last reading, 4.5 + 59 × 0.01.
    QVERIFY(chart->Chart1->yAxis->range().upper > 4.5 + 0.59);
    // Next is enabled because 1 January 2024 has a file; prior is not, because 30 December has
    // none.
    QVERIFY(chart->btnNext->isEnabled());
    QVERIFY(!chart->btnPrior->isEnabled());

    // A series switched off stays off when the next day is loaded.
    chart->ChartListBox1->item(0)->setCheckState(Qt::Unchecked);
    // SeriesActivity keeps each series state as "title=0" or "title=1".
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
    // Select none clears the second series as well.
    QCOMPARE(chart->ChartListBox1->item(1)->checkState(), Qt::Unchecked);
    chart->btnPrior->click();
    // Back to the last day of 2023, a 365-day year.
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
    printer.setOutputFileName(fData.filePath("chart.pdf"));
    chart->PrintChart(&printer);
    QVERIFY(QFileInfo(fData.filePath("chart.pdf")).size() > 1000);
  }

  // Every reading has size 0, so the chart has nothing to draw.
  void chartWithNothingValidIsDropped() {
    const TDateTime day = EncodeDate(2024, 3, 5);
    {
      // Readings whose size does not fit their sensor type: none is valid.
      TRFDataStreamWriter writer;
      // Creates the month folder before the writer opens its file.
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
    // The writer's block has ended by this point. boxes records the message texts checked below.
    TMessageDlgRecorder boxes;
    TframeChartView* chart = OpenChart(day, "R1");
    QVERIFY(!chart);
    QVERIFY(boxes.Texts().contains(QStringLiteral("No valid data in selected archive.")));
    // No chart page is cached under the key OpenChart reads.
    QVERIFY(!fWindow->CachedPage(TfrmConfiguration::PageKey("TframeChartView", 10, QString())));
  }

  // Each row pairs a live interval in minutes with its caption suffix. 90 stays in minutes, 120
  // and 1440 are shown in hours, 2880 is shown in days, and 0 gives no suffix.
  void liveCaptionSuffixes_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("90") << 90 << QString(" [Last 90 minutes]");
    QTest::newRow("120") << 120 << QString(" [Last 2 hours]");
    QTest::newRow("1440") << 1440 << QString(" [Last 24 hours]");
    QTest::newRow("2880") << 2880 << QString(" [Last 2 day(s)]");
  }
  void liveCaptionSuffixes() {
    QFETCH(int, minutes);
    QFETCH(QString, suffix);
    gSondelSettings->SetLiveViewInterval(minutes);
    // A bare page with Live set builds its caption from the stored interval.
    TframeChartView page;
    page.Live = true;
    QVERIFY(page.GetCaption().startsWith(QStringLiteral("Live Data View @ ")));
    if (suffix.isEmpty())
      QVERIFY(!page.GetCaption().contains(QStringLiteral("[")));
    else
      QVERIFY2(page.GetCaption().endsWith(suffix), qPrintable(page.GetCaption()));
    // The dialog shows the stored interval, and nothing for one not in its list.
    TfrmIntervalSelect dialog;
    QCOMPARE(dialog.SelectedMinutes(), minutes);
    // 45 minutes is not in the dialog's list, so no entry is selected.
    gSondelSettings->SetLiveViewInterval(45);
    TfrmIntervalSelect other;
    QCOMPARE(other.ComboBox1->currentIndex(), -1);
  }

  // HIST lists two receivers, but only R1 answers RAW with a table. R2's "NO" reply leaves its
  // series unchanged.
  void liveViewSkipsARefusedReceiver() {
    const TDateTime today = Date();
    QVERIFY(WriteDay(fData.filePath("live_R1.drc"), today, 20));
    QVERIFY(WriteDay(fData.filePath("live_R2.drc"), today, 20));
    // R2's transmitters under other serials, so each receiver has its own series.
    {
      TRFDataStreamWriter writer;
      QVERIFY(writer.Create(fData.filePath("live_R2.drc"), today, 1, 20));
      for (int i = 0; i < 20; ++i) {
        TRFScan scan;
        scan.Time = today + i / 1440.0;
        scan.Channels << Channel(1, "Freezer", 5678, kPortRed, -18.0);
        QVERIFY(writer.WriteScan(scan));
      }
    }
    fEnv->Service.SetReply(QStringLiteral("HIST "),
                           {QStringLiteral("R1"), QStringLiteral("C:\\Data\\live_R1.drc"), QStringLiteral("R2"),
                            QStringLiteral("C:\\Data\\live_R2.drc"), QStringLiteral("241 Ok")});
    // Eight records in all: the fridge at 5.0, the second transmitter at 22.0 and 50.0, then six
    // zeroed records.
    const QByteArray table = TxRecord(1234, kPortRed, 5.0, 0) + TxRecord(2001, kPortTempHum, 22.0, 50.0) +
                             QByteArray(6 * int(sizeof(TTxMod)), '\0');
    fEnv->Service.SetReply(QStringLiteral("RAW R2"), {QStringLiteral("NO"), QStringLiteral("200 Ok")});
    // R1's reply carries a time of noon today written with 8 decimals, followed by the table in
    // base64.
    fEnv->Service.SetReply(QStringLiteral("RAW R1"),
                           {QStringLiteral("OK"), QString::number(today + 0.5, 'f', 8),
                            QString::fromLatin1(table.toBase64()), QStringLiteral("END"), QStringLiteral("200 Ok")});
    fWindow->actViewDataLive->trigger();
    auto* page = qobject_cast<TframeChartView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QVERIFY(page->Live);
    QVERIFY(fWindow->CaptionText().startsWith(QStringLiteral("Live Data View @ ")));
    QCOMPARE(page->LiveReceivers, QStringList({QStringLiteral("R1= 1"), QStringLiteral("R2= 1")}));
    // Finds a series by its key in SeriesList, or returns null if none matches.
    const auto series = [page](const QString& key) {
      for (const auto& entry : page->SeriesList)
        if (entry.Key == key) return entry.Series;
      return static_cast<TChartSeries*>(nullptr);
    };
    TChartSeries* fridge = series(QStringLiteral("1234_1T"));
    TChartSeries* humidity = series(QStringLiteral("2001_2R"));
    TChartSeries* freezer = series(QStringLiteral("5678_1T"));
    QVERIFY(fridge && humidity && freezer);
    // Counts taken after the 20 loaded scans.
    const int before = page->Chart()->PointCount(fridge);
    const int freezerBefore = page->Chart()->PointCount(freezer);
    page->Refresh(false);
    // One refresh adds one point to each answered series, using the values from the table.
    QCOMPARE(page->Chart()->PointCount(fridge), before + 1);
    QCOMPARE(page->Chart()->Graph(fridge)->data()->at(before)->value, 5.0);
    QCOMPARE(page->Chart()->Graph(humidity)->data()->at(page->Chart()->PointCount(humidity) - 1)->value, 50.0);
    QCOMPARE(page->Chart()->PointCount(freezer), freezerBefore);
    // With a 15-minute window only the 15 newest points stay.
    gSondelSettings->SetLiveViewInterval(15);
    page->Refresh(false);
    // The fridge had 21 points, and this refresh adds one more. Trimming to the window leaves 15,
    // with the newest at index 14 holding the table's 5.0.
    QCOMPARE(page->Chart()->PointCount(fridge), 15);
    QCOMPARE(page->Chart()->Graph(fridge)->data()->at(14)->value, 5.0);
  }

  void liveViewWithoutCurrentFilesIsNotShown() {
    // With HIST listing no files, the live page is created and cached, but it is neither set live
    // nor made current.
    fEnv->Service.SetReply(QStringLiteral("HIST "), {QStringLiteral("241 Ok")});
    fWindow->actViewDataLive->trigger();
    auto* page = qobject_cast<TframeChartView*>(
        fWindow->CachedPage(TfrmConfiguration::PageKey(QStringLiteral("TframeChartView"), 11, QString())));
    QVERIFY(page);
    QVERIFY(!page->Live);
    QVERIFY(fWindow->CurrentPage() != page);
  }

  // Runs the logging engine in-process on port 0, with its folders in a temporary directory. The
  // service client is pointed at it, and the live view is opened on the files the engine writes.
  void liveViewAgainstTheEngine() {
    QTemporaryDir engineDir;
    QFile config(engineDir.filePath("engine.conf"));
    TSondelLoggerEngine engine;
    TEngineOptions options;
    options.port = 0;
    options.dataFolder = engineDir.filePath("data");
    options.logsFolder = engineDir.filePath("logs");
    options.configPath = engineDir.filePath("engine.conf");
    engine.SetOptions(options);
    QString error;
    QVERIFY2(engine.Start(error), qPrintable(error));
    // The client uses the port the engine reports after starting.
    gTcpClient->SetServer(QStringLiteral("127.0.0.1"), engine.Port());
    gSondelSettings->SetSessionDataPath(QString());
    QStringList receivers;
    gTcpClient->GetReceiverList(receivers);
    // A non-empty receiver list shows the engine is answering before the window is rebuilt.
    QVERIFY(!receivers.isEmpty());
    // The window from init() is replaced, so the new one is built against the engine.
    delete fWindow.data();
    fWindow = new TfrmConfiguration(nullptr);
    fWindow->actViewDataLive->trigger();
    auto* page = qobject_cast<TframeChartView*>(fWindow->CurrentPage());
    QVERIFY2(page && page->Live, "the live view loads the files the engine is writing");
    QVERIFY(!page->Chart()->Shown().isEmpty());
    TChartSeries* first = page->Chart()->Shown().first();
    const int before = page->Chart()->PointCount(first);
    page->Refresh(false);
    // One refresh against the engine adds one point to the first shown series.
    QCOMPARE(page->Chart()->PointCount(first), before + 1);
    engine.Stop();
  }

  // Exports one day of 30 scans, then a sampled part of a full day, to the same CSV file through
  // the CSV selector.
  void csvModeWritesTheFile() {
    const TDateTime day = EncodeDate(2024, 3, 6);
    QVERIFY(WriteDay(Name(day, "R1"), day, 30));
    const QString target = fData.filePath("out/export.csv");
    QDir().mkpath(fData.filePath("out"));
    // A suggested ".csv" name is answered with target and anything else with an empty string.
    // cleanup() clears the hook, since it captures target by reference.
    TfrmDataView::SaveFileNameHook = [&](QWidget*, const QString& suggested) {
      return suggested.endsWith(QStringLiteral(".csv")) ? target : QString();
    };
    fWindow->actExportToCSV->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(page);
    SelectDay(page, day, "R1");
    page->btnViewData->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->Exporting(), 60000);  // written on a worker thread
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    file.close();
    // 30 scans give 30 data rows under one title line.
    QCOMPARE(lines.size(), 31);  // titles and every minute of the file
    QVERIFY(lines.first().contains(QStringLiteral("Fridge")));
    QVERIFY(lines[1].startsWith(QStringLiteral("2024-03-06 00:00,4.5")));
    QCOMPARE(page->pbProgress->Caption(), QStringLiteral("Export completed: ") + QDir::toNativeSeparators(target));

    // Every 30 minutes from 06:00 to 18:00 of a whole day: both ends included.
    const TDateTime full = EncodeDate(2024, 3, 8);
    // A full day of 1440 scans, so every half-hour mark from 06:00 to 18:00 has data.
    QVERIFY(WriteDay(Name(full, "R1"), full, 1440));
    SelectDay(page, full, "R1");
    page->cbSampleInterval->setCurrentText(QStringLiteral("30 minutes"));
    page->eseStartHours->setValue(6);
    page->eseStartMinutes->setValue(0);
    page->eseEndHours->setValue(18);
    page->eseEndMinutes->setValue(0);
    page->btnViewData->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->Exporting(), 60000);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    file.close();
    // 12 hours in half-hour steps give 24 steps and 25 rows with both ends, plus the title line.
    // Only these rows are read back, so the export replaces the earlier file.
    QCOMPARE(rows.size(), 1 + 25);
    QVERIFY(rows[1].startsWith(QStringLiteral("2024-03-08 06:00,")));
    QVERIFY(rows.last().startsWith(QStringLiteral("2024-03-08 18:00,")));
  }

  // Writes two templates into the application's templates folder, one with both data sheets and
  // one with temperature only. It then exports one day with humidity selected to each.
  void templateExportFillsTheWorkbookOrRefuses() {
    const TDateTime day = EncodeDate(2024, 3, 7);
    QVERIFY(WriteDay(Name(day, "R1"), day, 10));
    QDir().mkpath(fEnv->AppDir() + "/templates");
    QVERIFY(WriteWorkbook(fEnv->AppDir() + "/templates/Both.xlsx", {"Temperature_Data", "Humidity_Data"}));
    QVERIFY(WriteWorkbook(fEnv->AppDir() + "/templates/TempOnly.xlsx", {"Temperature_Data"}));
    QStringList opened;
    // The opener records the workbook path rather than opening it, so opened shows whether an
    // export got that far.
    TExcelSession::SetWorkbookOpener([&](const QString& file) { opened << file; });
    TDesktopNotifierScope notifier;
    TMessageDlgRecorder boxes;

    fWindow->actExportToExcel->trigger();
    auto* view = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(view);
    QCOMPARE(view->Mode(), 2);
    SelectDay(view, day, "R1");
    view->chkbxRH->setChecked(true);
    view->btnViewData->click();
    // The view's button leads to the template page, which is found in the window's cache under its
    // key.
    auto* page = qobject_cast<TframeExcelExportView*>(
        fWindow->CachedPage(TfrmConfiguration::PageKey(QStringLiteral("TframeExcelExportView"), 9, "1")));
    QVERIFY(page);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Template Selection"));
    QCOMPARE(page->Files.size(), 1);
    QCOMPARE(page->lvTemplates->topLevelItemCount(), 2);
    // Export stays disabled until a template is chosen.
    QVERIFY(!page->btnExportData->isEnabled());

    page->lvTemplates->setCurrentItem(page->lvTemplates->findItems("TempOnly.xlsx", Qt::MatchExactly).first());
    QVERIFY(page->btnExportData->isEnabled());
    QSignalSpy ended(page, &TframeExcelExportView::ExportEnded);
    page->btnExportData->click();
    // The end of each export is signalled through ExportEnded, which the spy waits for.
    QVERIFY(ended.wait(30000));
    QCOMPARE(boxes.Texts(),
             QStringList{QStringLiteral("Selected template is not prepared to receive relative humidity data.")});
    QCOMPARE(boxes.Calls.first().HelpContext, 601);
    // A template without a Humidity_Data sheet is refused with one message, and no workbook is
    // opened.
    QVERIFY(opened.isEmpty());

    page->lvTemplates->setCurrentItem(page->lvTemplates->findItems("Both.xlsx", Qt::MatchExactly).first());
    page->btnExportData->click();
    QVERIFY(ended.wait(30000));
    QCOMPARE(opened.size(), 1);
    // Both sheets are present, so one workbook is written and passed to the opener.
    QVERIFY(QFileInfo::exists(opened.first()));
    QCOMPARE(page->pbProgress->Caption(), QStringLiteral("Export completed."));
    // The opener is reset because its lambda captures opened by reference.
    TExcelSession::SetWorkbookOpener(nullptr);
  }

  // Writes 1 to 3 February 2024 for R1, then generates the monthly stats report through the report
  // selector.
  void reportPreviewHasPages() {
    for (int d = 1; d <= 3; ++d) {
      const TDateTime day = EncodeDate(2024, 2, d);
      // "0%1" gives 01 to 03 for d from 1 to 3.
      QVERIFY(WriteDay(fData.filePath(QStringLiteral("2024-02/2024-feb-0%1_R1.drc").arg(d)), day, 30));
    }
    int pages = 0;
    QString pdf = fData.filePath("report.pdf");
    // The preview is replaced: it records the page count and renders the project to a PDF.
    TreportFrameMonthStats::PreviewHook = [&](const TReportProject& project, QWidget*) {
      pages = int(project.PageSequence().size());
      QString error;
      QVERIFY(RenderReportToPdf(project, pdf, QStringLiteral("Monthly Stats"), &error));
    };
    fWindow->actReportSelector->trigger();
    auto* selector = qobject_cast<TFrameReportSelectorView*>(fWindow->CurrentPage());
    QVERIFY(selector);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Report Selector"));
    selector->lbReportsDblClick();  // nothing chosen: nothing shown
    QVERIFY(!selector->pnlReportSettings->findChild<TreportFrameMonthStats*>());
    selector->lbReports->setCurrentRow(0);
    selector->lbReportsDblClick();
    auto* frame = selector->pnlReportSettings->findChild<TreportFrameMonthStats*>("reportFrameMonthStats");
    QVERIFY(frame);
    QVERIFY(!frame->btnGenerate->isEnabled());
    // Only February 2024 has files, so the picker offers one month.
    QCOMPARE(frame->cbMonthPick->count(), 1);
    frame->cbMonthPick->setCurrentIndex(0);
    // Choosing the month fills the receiver list, and generate is then enabled.
    frame->cbMonthPickSelect();
    QCOMPARE(frame->lbRcvrs->count(), 1);
    QVERIFY(frame->btnGenerate->isEnabled());
    frame->btnSelectAll->click();
    QSignalSpy ended(frame, &TreportFrameMonthStats::GenerateEnded);
    frame->btnGenerate->click();
    QVERIFY(ended.wait(30000));
    // The report for three days of one receiver has one page.
    QCOMPARE(pages, 1);
    QVERIFY(QFileInfo(pdf).size() > 1000);
    // The second double click reuses the frame.
    selector->lbReportsDblClick();
    QCOMPARE(selector->pnlReportSettings->findChildren<TreportFrameMonthStats*>().size(), 1);
  }

 private:
  // Gives the year part of a date.
  static int YearOf(TDateTime t) {
    int y, m, d;
    DecodeDate(t, y, m, d);
    return y;
  }
  // Builds the data file name for a receiver's day from the year, the day of year and the current
  // data folder, using the settings.
  QString Name(TDateTime day, const char* receiver) const {
    return gSondelSettings->GetFilenameFromJulian(YearOf(day), DayOfYear(day), fData.path(), QLatin1String(receiver));
  }
  // Scans rows 1 to 6 of the seven-column grid. On true, row and col hold the matching cell; on
  // false, both are left past their last values.
  static bool FindCell(TDataAvailCalendar* cal, int day, int& row, int& col) {
    for (row = 1; row <= 6; ++row)
      for (col = 0; col < 7; ++col)
        if (cal->DayAt(row, col) == day) return true;
    return false;
  }
  // Prepares a selector page for one day and receiver: refresh, set year and day, rebuild the
  // receiver list, pick the receiver and update the view button, which must then be enabled.
  void SelectDay(TfrmDataView* page, TDateTime day, const char* receiver) {
    page->Refresh(true);
    page->daCal->SetSelectedYear(YearOf(day));
    page->daCal->SetSelectedJulian(DayOfYear(day));
    page->FillReceivers();
    const auto items = page->lbReceivers->findItems(QLatin1String(receiver), Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    page->lbReceivers->setCurrentItem(items.first());
    page->UpdateViewButton();
    QVERIFY(page->btnViewData->isEnabled());
  }
  // Opens the chart for one day through the viewing selector and returns the cached chart page. It
  // returns null when the selector is missing, loading does not end within 60 seconds, or no chart
  // page was cached.
  TframeChartView* OpenChart(TDateTime day, const char* receiver) {
    fWindow->actViewDataLocal->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    if (!page) return nullptr;
    SelectDay(page, day, receiver);
    page->btnViewData->click();
    // The files are read on a worker thread.
    if (!QTest::qWaitFor([page] { return !page->ChartLoading(); }, 60000)) return nullptr;
    return qobject_cast<TframeChartView*>(
        fWindow->CachedPage(TfrmConfiguration::PageKey(QStringLiteral("TframeChartView"), 10, QString())));
  }

  std::unique_ptr<TUiTestEnvironment> fEnv;
  std::unique_ptr<QTemporaryDir> fDataDir;
  // The data folder of the current test.
  struct TDataFolder {
    TestDataPages* owner;
    bool isValid() const { return owner->fDataDir && owner->fDataDir->isValid(); }
    QString path() const { return owner->fDataDir->path(); }
    QString filePath(const QString& name) const { return owner->fDataDir->filePath(name); }
  } fData{this};
  QPointer<TfrmConfiguration> fWindow;
};

int main(int argc, char** argv) {
  // Exports go to the documents folder: keep it in a temporary home.
  QTemporaryDir home;
  // Both variables are set before the application is created and the tests run.
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
  QApplication app(argc, argv);
  TestDataPages test;
  // home is destroyed only when main returns, so the temporary folder outlives every test.
  return QTest::qExec(&test, argc, argv);
}

#include "tst_datapages.moc"

// The data selector page: the window's data commands open it in its modes,
// its rules on local files and on the service's file list, and its calendar.
#include "tests/desktop/ui/datapagesfixture.h"

#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/dataavailcalendar.h"
#include "desktop/ui/pages/dataviewmode.h"
#include "desktop/ui/pages/framedataview.h"
#include "nvlib/widgets/nvprogress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// Each test is wrapped by the fixture's SetUp and TearDown.
class TestDataSelectorPage : public TDataPagesTest {
  Q_OBJECT
 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void windowCarriesTheDataCommands() {
    // All five data commands must be visible before any page is opened.
    QVERIFY(fWindow->actViewDataLocal->isVisible());
    QVERIFY(fWindow->actViewDataLive->isVisible());
    QVERIFY(fWindow->actExportToExcel->isVisible());
    QVERIFY(fWindow->actExportToCSV->isVisible());
    QVERIFY(fWindow->actReportSelector->isVisible());
    // Viewing and the exports use two different data selector pages.
    fWindow->actViewDataLocal->trigger();
    auto* view = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(view);
    QCOMPARE(view->Mode(), int(dvmViewData));
    QCOMPARE(view->btnViewData->text(), QStringLiteral("View Data"));
    fWindow->actExportToCSV->trigger();
    auto* csv = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    // Triggering the CSV command after the view command must give another page object, not the
    // view page switched to a new mode.
    QVERIFY(csv && csv != view);
    QCOMPARE(csv->Mode(), int(dvmExportToCSV));
    QCOMPARE(csv->btnViewData->text(), QStringLiteral("Export Data"));
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Data Selector"));
  }

  void selectorRulesOnLocalFiles() {
    const TDateTime today = Date();
    // Writes R1 files for today and yesterday, R1 and R2 files for 30 December 2023 through 2
    // January 2024, and an R1 file for 31 December 2024, the last day of a leap year.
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
    QVERIFY(!page->DataAvailable(YearOf(today), DayOfYearOf(today)));
    QVERIFY(page->DataAvailable(YearOf(today - 1), DayOfYearOf(today - 1)));
    // On 1 January, yesterday falls in the year before and has day number 365 or 366, not today's
    // minus one, so these start checks are skipped then.
    if (DayOfYearOf(today) > 1) {
      QCOMPARE(page->daCal->SelectedJulian(), DayOfYearOf(today) - 1);
      // Its one receiver is chosen, so the button is ready.
      QCOMPARE(page->lbReceivers->count(), 1);
      QCOMPARE(page->SelectedReceiver(), QStringLiteral("R1"));
      QVERIFY(page->btnViewData->isEnabled());
      QVERIFY(!page->pbProgress->isHidden());
    }
    // Today in a date edit becomes yesterday.
    page->ceDateTo->setDate(QDateTimeFromDayNumber(today).date());
    // Reading back shows today pulled back to yesterday.
    QCOMPARE(page->ceDateTo->date(), QDateTimeFromDayNumber(today - 1).date());
    // A date three days ahead is also pulled back to yesterday.
    page->ceDateFrom->setDate(QDateTimeFromDayNumber(today + 3).date());
    QCOMPARE(page->ceDateFrom->date(), QDateTimeFromDayNumber(today - 1).date());

    // "Sample": no offsets, no sampling part.
    page->cbSampleInterval->setCurrentIndex(0);
    // Index 0 is the "Sample" entry, and choosing it hides the offset panel.
    QVERIFY(page->pnlIntervalOffsetStart->isHidden());
    QVERIFY(!page->lblDataRangeExplanation->text().contains(QStringLiteral("sampling")));
    // "30 minutes" from 06:00 to 18:00 for temperature and humidity.
    page->cbSampleInterval->setCurrentText(QStringLiteral("30 minutes"));
    // Start and end times are set as hours and minutes in separate spin boxes; checking RH adds
    // relative humidity to the quantities named.
    page->eseStartHours->setValue(6);
    page->eseEndHours->setValue(18);
    page->eseEndMinutes->setValue(0);
    page->chkbxRH->setChecked(true);
    // The label is rebuilt explicitly before its text is read.
    page->UpdateExplanation();
    QVERIFY(!page->pnlIntervalOffsetStart->isHidden());
    QVERIFY2(page->lblDataRangeExplanation->text().endsWith(
                 QStringLiteral(" sampling every 30 minutes starting at 06:00 ending at 18:00 for "
                                "temperature,relative humidity")),
             qPrintable(page->lblDataRangeExplanation->text()));

    // 30 December to 2 January: four days of two years, four files of the chosen receiver.
    page->daCal->SetSelectedYear(2023);
    // 2023 has 365 days, so day 364 is 30 December.
    page->daCal->SetSelectedJulian(364);
    page->FillReceivers();
    // That day has files for both R1 and R2, so both are listed.
    QCOMPARE(page->lbReceivers->count(), 2);
    // R2 is found by its text rather than by a fixed row, so the check does not depend on list
    // order.
    page->lbReceivers->setCurrentRow(
        page->lbReceivers->row(page->lbReceivers->findItems("R2", Qt::MatchExactly).first()));
    // Setting the end date widens the selection: days are listed as year=day and run 364 and 365,
    // then 1 and 2 of the next year.
    page->ceDateTo->setDate(QDate(2024, 1, 2));
    QCOMPARE(page->daCal->SelectedDays, QStringList({QStringLiteral("2023=364"), QStringLiteral("2023=365"),
                                                     QStringLiteral("2024=1"), QStringLiteral("2024=2")}));
    const QStringList files = page->SelectedFiles();
    QCOMPARE(files.size(), 4);
    // Files come in date order, each named by year, month and day followed by the chosen receiver,
    // R2.
    QVERIFY(files.first().endsWith(QStringLiteral("2023-Dec-30_R2.drc")));
    QVERIFY(files.last().endsWith(QStringLiteral("2024-Jan-02_R2.drc")));
    QVERIFY(page->lblDataRangeExplanation->text().startsWith(
        QStringLiteral("Selected data for 30-Dec-2023 thru 02-Jan-2024 from receiver R2")));

    // The last day of a leap year can be picked on the calendar.
    page->daCal->SetSelectedYear(2024);
    // Day 350 of 2024 is 15 December (335 + 15), so the calendar shows December and FindCell can
    // locate day 366.
    page->daCal->SetSelectedJulian(350);
    int row = 0, col = 0;
    QVERIFY(FindCell(page->daCal, 366, row, col));
    // Day 366 is 31 December 2024, which has a file, so its cell can be picked and the month label
    // shows December 2024.
    QVERIFY(page->daCal->SelectCell(row, col));
    QCOMPARE(page->daCal->SelectedJulian(), 366);
    QCOMPARE(page->lblMonthYear->text(), QStringLiteral("December 2024"));
  }

  void calendarMovesAcrossYearsAndByKeys() {
    TDataAvailCalendar cal;
    // A calendar on its own, whose data check says yes only for days 3 and 10 of 2024.
    cal.OnDataAvailCheck = [](int year, int day) { return year == 2024 && (day == 3 || day == 10); };
    cal.SetSelectedYear(2023);
    cal.SetSelectedJulian(350);  // 16 December
    // 2023 is not a leap year, so day 350 is 16 December; one month on is 16 January 2024, day 16,
    // and going back restores day 350 of 2023.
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
    // Day 2 has no data, so picking its cell is refused.
    QVERIFY(!cal.SelectCell(row, col));
    // Right skips day 2 and goes to 3, the next day with data, then to 10; Left goes back to 3.
    QTest::keyClick(&cal, Qt::Key_Right);
    QCOMPARE(cal.SelectedJulian(), 3);
    QTest::keyClick(&cal, Qt::Key_Right);
    QCOMPARE(cal.SelectedJulian(), 10);
    QTest::keyClick(&cal, Qt::Key_Left);
    QCOMPARE(cal.SelectedJulian(), 3);
    // PageDown moves one month from day 3 to 3 February, day 34 (31 + 3), even though the data
    // check says no for that day.
    QTest::keyClick(&cal, Qt::Key_PageDown);
    QCOMPARE(cal.SelectedJulian(), 34);
    // A range is inclusive; equal ends give none.
    QCOMPARE(cal.SelectRange(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 28)), 3);
    QVERIFY(cal.SelectedDays.contains(QStringLiteral("2024=60")));
    QCOMPARE(cal.SelectRange(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1)), 0);
  }

  void remoteNamesComeFromTheServiceList() {
    // With an empty session data path the page works from the service's file list instead of local
    // files.
    gSondelSettings->SetSessionDataPath(QString());
    // The reply to "FILES " names files for 2 and 3 January, some of them under a month folder,
    // and the list ends with "END".
    fEnv->Service.SetReply(QStringLiteral("FILES "), {QStringLiteral("2024-01\\2024-Jan-02_R7.drc"),
                                                      QStringLiteral("2024-01\\2024-Jan-02_R8.drc"),
                                                      QStringLiteral("2024-Jan-03_R7.drc"), QStringLiteral("END")});
    fWindow->actViewDataLocal->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QVERIFY(page->Remote);
    // Days come from the listed names alone: 2 and 3 January are available and 4 January is not.
    QVERIFY(page->DataAvailable(2024, 2));
    QVERIFY(page->DataAvailable(2024, 3));
    QVERIFY(!page->DataAvailable(2024, 4));
    page->daCal->SetSelectedYear(2024);
    page->daCal->SetSelectedJulian(2);
    page->FillReceivers();
    // 2 January has files for both R7 and R8, so two receivers are listed.
    QCOMPARE(page->lbReceivers->count(), 2);
    page->lbReceivers->setCurrentRow(0);
    // Row 0 is R7, and its file comes back with its month folder, just as the service sent it.
    QCOMPARE(page->SelectedFiles(), QStringList{QStringLiteral("2024-01\\2024-Jan-02_R7.drc")});
    QVERIFY(page->lblDataRangeExplanation->text().contains(QStringLiteral(" from remote receiver R7")));
  }
};

// The macro supplies main for this test class.
SONDEL_DATA_PAGES_TEST_MAIN(TestDataSelectorPage)

#include "tst_dataselectorpage.moc"

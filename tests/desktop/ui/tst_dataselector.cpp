// The data selector's month buttons: after "<" or ">" the date fields, the
// files read and the name offered for a CSV export all follow the day the
// calendar moved to; the calendar looks for data once per month shown.
#include "tests/desktop/ui/uitestsupport.h"

#include "tests/support/datafixtures.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/dataavailcalendar.h"
#include "desktop/ui/pages/framedataview.h"
#include "platform/daynumber.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Splits the date with DecodeDate and keeps only the year; the month and day are thrown away.
int YearOfDay(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return y;
}
// Counts 1 January as day 1, after int(t) drops any time of day: for 12 December 2024, int(t)
// minus the day number of 1 January 2024 is 346, plus one gives 347.
int DayOfYearOf(TDateTime t) { return int(int(t) - EncodeDate(YearOfDay(t), 1, 1)) + 1; }

// Creates any folders in the file's path before writing. Each scan the fixture writes carries one
// channel, whose reading starts at 4.5 and rises by 0.01 per scan. Returns whatever WriteFixture
// reports.
bool WriteDay(const QString& path, TDateTime day) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return WriteFixture(path, day, 30, 1, [](int i, TRFScan& scan) {
    scan.Channels << Channel(1, "Fridge", 1234, kPortRed, 4.5 + i * 0.01);
  });
}
}  // namespace

// Each test gets a fresh test environment, an empty temporary data folder and a new window, built
// in init and torn down in cleanup.
class TestDataSelector : public QObject {
  Q_OBJECT
 private slots:
  // Both settings paths point at the temporary folder before the window is built.
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    fData = std::make_unique<QTemporaryDir>();
    gSondelSettings->SetDocsPath(fData->path());
    gSondelSettings->SetSessionDataPath(fData->path());  // local files
    fWindow = new TfrmConfiguration(nullptr);
  }
  void cleanup() {
    // Deleting through a null QPointer does nothing, so this line still works if the window is
    // already gone.
    delete fWindow.data();
    // The hook's lambda captures a local of the finished test by reference, so leaving the hook
    // set would let a later export call into a dead frame.
    TfrmDataView::SaveFileNameHook = nullptr;
    fEnv.reset();
    fData.reset();
  }

  void monthButtonsMoveTheDatesAndTheFiles_data() {
    QTest::addColumn<bool>("back");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // Each row steps one month from the same day of the month; the last row crosses from January
    // 2025 back into December 2024.
    QTest::newRow("<") << true << QDate(2024, 12, 12) << QDate(2024, 11, 12);
    QTest::newRow(">") << false << QDate(2024, 11, 12) << QDate(2024, 12, 12);
    QTest::newRow("< into the year before") << true << QDate(2025, 1, 20) << QDate(2024, 12, 20);
  }
  void monthButtonsMoveTheDatesAndTheFiles() {
    QFETCH(bool, back);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    const TDateTime start = EncodeDate(from.year(), from.month(), from.day());
    const TDateTime target = EncodeDate(to.year(), to.month(), to.day());
    // Files exist for both the start day and the target day, so both days have R1 data.
    QVERIFY(WriteDay(Name(start), start));
    QVERIFY(WriteDay(Name(target), target));
    QString offered;
    // Stands in for the save dialog: it records the suggested name and answers with an empty name,
    // as a cancelled dialog would.
    TfrmDataView::SaveFileNameHook = [&](QWidget*, const QString& suggested) {
      offered = suggested;
      return QString();  // cancelled: only the name is looked at
    };
    // Opens the page in its CSV export mode, the mode whose button asks for a file name.
    fWindow->actExportToCSV->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(page);
    page->Refresh(true);
    // The year is set before the day, because the day number counts within the selected year.
    page->daCal->SetSelectedYear(from.year());
    page->daCal->SetSelectedJulian(DayOfYearOf(start));
    page->FillReceivers();
    // Checks the start state before the click, so the checks that follow show the move.
    QCOMPARE(page->ceDateFrom->date(), from);

    (back ? page->btnLastMonth : page->btnNextMonth)->click();
    // For the "<" row, which starts on 12 December 2024, the calendar must land on year 2024, day
    // 317 (305 + 12), which is 12 November.
    QCOMPARE(page->daCal->SelectedYear(), to.year());
    QCOMPARE(page->daCal->SelectedJulian(), DayOfYearOf(target));
    QCOMPARE(page->ceDateFrom->date(), to);
    QCOMPARE(page->ceDateTo->date(), to);
    QCOMPARE(page->SelectedReceiver(), QStringLiteral("R1"));  // the only one that day
    QCOMPARE(page->SelectedFiles(), QStringList{Name(target)});
    // In export mode this asks the hook for a file name; for the "<" row the name must end in
    // "2024-11-12.csv".
    page->btnViewData->click();
    QVERIFY2(offered.endsWith(to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv")), qPrintable(offered));
  }

  void calendarAsksOncePerMonthShown() {
    fWindow->actViewDataLocal->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(page);
    int asked = 0;
    page->daCal->OnDataAvailCheck = [&](int, int) {
      ++asked;
      return false;
    };
    page->daCal->SetSelectedYear(2024);
    page->daCal->SetSelectedJulian(DayOfYearOf(EncodeDate(2024, 3, 10)));
    // Drops what the calendar already knew about data days, so the count starts from a calendar
    // that must ask again.
    page->daCal->ForgetDataDays();
    // Seven cell widths by seven cell heights, plus a pixel each way, so one grab paints the whole
    // month.
    page->daCal->resize(7 * TDataAvailCalendar::kColWidth + 1, 7 * TDataAvailCalendar::kRowHeight + 1);
    // grab() paints the widget; March has 31 days, so one paint asks 31 times.
    const QImage first = page->daCal->grab().toImage();
    QCOMPARE(asked, 31);  // the days of March, once each
    page->daCal->grab();
    page->daCal->grab();
    QCOMPARE(asked, 31);  // painting again asks nothing
    // Moving to April, which has 30 days, must ask once for each of its days.
    page->daCal->NextMonth();
    page->daCal->grab();
    QCOMPARE(asked, 31 + 30);
    Q_UNUSED(first);
  }

 private:
  // Builds the path of a day's R1 file in the temporary folder from the day's year and day of
  // year.
  QString Name(TDateTime day) const {
    return gSondelSettings->GetFilenameFromJulian(YearOfDay(day), DayOfYearOf(day), fData->path(),
                                                  QStringLiteral("R1"));
  }

  std::unique_ptr<TUiTestEnvironment> fEnv;
  std::unique_ptr<QTemporaryDir> fData;
  QPointer<TfrmConfiguration> fWindow;
};

// HOME is pointed at a throwaway folder before QApplication exists, so files kept under the home
// folder go to a temporary one during the run.
int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  TestDataSelector test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_dataselector.moc"

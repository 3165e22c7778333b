// "Export To CSV": the data selector writes the file on a worker thread, every
// scan or the chosen interval with both ends included.
#include "tests/desktop/ui/datapagesfixture.h"

#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/framedataview.h"
#include "nvlib/widgets/nvprogress.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// Runs the data selector's "Export To CSV" command with the data folder and helpers of
// TDataPagesTest, then reads the written file back and checks its rows.
class TestCsvExport : public TDataPagesTest {
  Q_OBJECT
 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void csvModeWritesTheFile() {
    const TDateTime day = EncodeDate(2024, 3, 6);
    QVERIFY(WriteDay(Name(day, "R1"), day, 30));
    const QString target = DataFilePath("out/export.csv");
    QDir().mkpath(DataFilePath("out"));
    // The save dialog is replaced: a suggested name ending in ".csv" is answered with target, and
    // any other name with an empty string. The lambda captures target by reference, so it must not
    // be called after this slot returns.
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
    // 30 scans were written, so the file holds 30 data rows under one title line.
    QCOMPARE(lines.size(), 31);  // titles and every minute of the file
    QVERIFY(lines.first().contains(QStringLiteral("Fridge")));
    QVERIFY(lines[1].startsWith(QStringLiteral("2024-03-06 00:00,4.5")));
    QCOMPARE(page->pbProgress->Caption(), QStringLiteral("Export completed: ") + QDir::toNativeSeparators(target));

    // Every 30 minutes from 06:00 to 18:00 of a whole day: both ends included.
    const TDateTime full = EncodeDate(2024, 3, 8);
    // A full day of 1440 one-minute scans, so every half-hour mark from 06:00 to 18:00 has data.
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
    // 06:00 to 18:00 is 12 hours, or 24 half-hour steps. With both ends that gives 25 rows, plus
    // the title line. The same file is read again and holds only these 26 lines, so the second
    // export replaces the first rather than appending to it.
    QCOMPARE(rows.size(), 1 + 25);
    QVERIFY(rows[1].startsWith(QStringLiteral("2024-03-08 06:00,")));
    QVERIFY(rows.last().startsWith(QStringLiteral("2024-03-08 18:00,")));
  }
};

SONDEL_DATA_PAGES_TEST_MAIN(TestCsvExport)

#include "tst_csvexport.moc"

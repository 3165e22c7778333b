// The monthly report frame's quality summary check box and logging interval:
// kept in the settings store, and the preview gets the summary pages only
// when the box is checked.
#include "tests/desktop/ui/uitestsupport.h"

#include "tests/support/datafixtures.h"

#include "common/sondelsettings.h"
#include "desktop/reports/reportmodel.h"
#include "desktop/ui/pages/reportframemonthstats.h"
#include "platform/daynumber.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestReportSummary : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    QVERIFY(fData.isValid());
    gSondelSettings->SetDocsPath(fData.path());
    gSondelSettings->SetSessionDataPath(fData.path());
    // Hourly scans on two days of March 2024: the 1st complete, the 2nd half.
    for (const auto& [day, scans] : {std::pair{1, 24}, std::pair{2, 12}})
      QVERIFY(WriteFixture(fData.filePath(QStringLiteral("2024-03/2024-mar-0%1_R1.drc").arg(day)),
                           EncodeDate(2024, 3, day), scans, 60,
                           [](int, TRFScan& s) { s.Channels = {Channel(1, "Fridge", 1234, kPortRed, 4.5)}; }));
    TreportFrameMonthStats::PreviewHook = [this](const TReportProject& project, QWidget*) {
      fPages.clear();
      for (const TReportPage* page : project.PageSequence()) {
        QStringList texts;
        for (const TReportText* t : page->Texts()) texts << t->Text;
        fPages << texts.join(QLatin1Char('\n'));
      }
    };
  }
  void cleanup() {
    TreportFrameMonthStats::PreviewHook = nullptr;
    fEnv.reset();
  }

  void checkBoxTurnsTheSummaryPagesOn() {
    auto frame = std::make_unique<TreportFrameMonthStats>();
    QVERIFY(!frame->chkbxQualitySummary->isChecked());
    QVERIFY(!frame->seLogInterval->isEnabled());
    QVERIFY(Generate(*frame, fPages));
    QCOMPARE(fPages.size(), 1);
    QVERIFY(!fPages[0].contains(QStringLiteral("Quality Summary")));

    frame->chkbxQualitySummary->click();
    QVERIFY(gSondelSettings->ReportQualitySummary());
    QVERIFY(frame->seLogInterval->isEnabled());
    frame->seLogInterval->setValue(60);
    QCOMPARE(gSondelSettings->ReportLogInterval(), 60);
    QVERIFY(Generate(*frame, fPages));
    QCOMPARE(fPages.size(), 2);
    QVERIFY(fPages[0].contains(QStringLiteral("Page 1 of 1")));
    QVERIFY(!fPages[0].contains(QStringLiteral("Quality Summary")));
    QVERIFY(fPages[1].contains(QStringLiteral("Quality Summary")));
    QVERIFY(fPages[1].contains(QStringLiteral("a logging interval of 60 minutes")));
    // 36 of 31 × 24 expected scans; the 2nd half complete.
    QVERIFY(fPages[1].contains(QStringLiteral("\n4.8\n")));
    QVERIFY(fPages[1].contains(QStringLiteral("\n50\n")));

    // A new frame shows what the settings hold.
    frame = std::make_unique<TreportFrameMonthStats>();
    QVERIFY(frame->chkbxQualitySummary->isChecked());
    QCOMPARE(frame->seLogInterval->value(), 60);
    frame->chkbxQualitySummary->click();
    QVERIFY(!gSondelSettings->ReportQualitySummary());
    QVERIFY(Generate(*frame, fPages));
    QCOMPARE(fPages.size(), 1);
  }

 private:
  // Made on a worker thread: true once the report has ended.
  static bool Generate(TreportFrameMonthStats& frame, QStringList& pages) {
    pages.clear();
    frame.RefreshView();
    frame.cbMonthPick->setCurrentIndex(0);
    frame.cbMonthPickSelect();
    frame.btnSelectAll->click();
    QSignalSpy ended(&frame, &TreportFrameMonthStats::GenerateEnded);
    frame.btnGenerate->click();
    return ended.wait(60000);
  }

  std::unique_ptr<TUiTestEnvironment> fEnv;
  QTemporaryDir fData;
  QStringList fPages;
};

QTEST_MAIN(TestReportSummary)
#include "tst_reportsummary.moc"

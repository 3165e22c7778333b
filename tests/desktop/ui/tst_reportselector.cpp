// The report selector and the monthly report frame: a month's report is laid
// out off the GUI thread and previewed with its pages.
#include "tests/desktop/ui/datapagesfixture.h"

#include "tests/desktop/ui/uitestsupport.h"

#include "desktop/reports/render/reportrenderer.h"
#include "desktop/reports/reportmodel.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/framereportselectorview.h"
#include "desktop/ui/pages/reportframemonthstats.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TestReportSelector : public TDataPagesTest {
  Q_OBJECT
 private slots:
  // Qt Test calls init before and cleanup after every test function, and these forward to the
  // fixture's SetUp and TearDown.
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void reportPreviewHasPages() {
    // Three day files go into one month's folder, so the month picker below must offer exactly one
    // entry.
    for (int d = 1; d <= 3; ++d) {
      const TDateTime day = EncodeDate(2024, 2, d);
      QVERIFY(WriteDay(DataFilePath(QStringLiteral("2024-02/2024-feb-0%1_R1.drc").arg(d)), day, 30));
    }
    int pages = 0;
    QString pdf = DataFilePath("report.pdf");
    // The hook takes the place of the preview window. It records the page count and writes the
    // project to a PDF. A failing QVERIFY inside the lambda only returns from the lambda, but Qt
    // Test still records the failure.
    TreportFrameMonthStats::PreviewHook = [&](const TReportProject& project, QWidget*) {
      pages = int(project.PageSequence().size());
      QString error;
      QVERIFY(RenderReportToPdf(project, pdf, QStringLiteral("Monthly Stats"), &error));
    };
    fWindow->actReportSelector->trigger();
    auto* selector = qobject_cast<TFrameReportSelectorView*>(fWindow->CurrentPage());
    QVERIFY(selector);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Report Selector"));
    // With no row current, the double click must add no report frame to the settings panel.
    selector->lbReportsDblClick();  // nothing chosen: nothing shown
    QVERIFY(!selector->pnlReportSettings->findChild<TreportFrameMonthStats*>());
    selector->lbReports->setCurrentRow(0);
    selector->lbReportsDblClick();
    auto* frame = selector->pnlReportSettings->findChild<TreportFrameMonthStats*>("reportFrameMonthStats");
    QVERIFY(frame);
    // Generate stays disabled until a month is picked and its receivers are listed.
    QVERIFY(!frame->btnGenerate->isEnabled());
    QCOMPARE(frame->cbMonthPick->count(), 1);
    frame->cbMonthPick->setCurrentIndex(0);
    frame->cbMonthPickSelect();
    QCOMPARE(frame->lbRcvrs->count(), 1);
    QVERIFY(frame->btnGenerate->isEnabled());
    frame->btnSelectAll->click();
    QSignalSpy ended(frame, &TreportFrameMonthStats::GenerateEnded);
    frame->btnGenerate->click();
    // Layout runs off the GUI thread, so the test waits for GenerateEnded; the hook has run by
    // then.
    QVERIFY(ended.wait(30000));
    QCOMPARE(pages, 1);
    // A size above 1000 bytes checks that a real document was written, not just an empty file.
    QVERIFY(QFileInfo(pdf).size() > 1000);
    // The second double click reuses the frame.
    selector->lbReportsDblClick();
    // Exactly one frame must exist afterwards, not a second copy.
    QCOMPARE(selector->pnlReportSettings->findChildren<TreportFrameMonthStats*>().size(), 1);
  }
};

SONDEL_DATA_PAGES_TEST_MAIN(TestReportSelector)

#include "tst_reportselector.moc"

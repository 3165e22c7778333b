// "Export to Excel": the template page fills a workbook that has the needed
// sheets and refuses one that has not.
#include "tests/desktop/ui/datapagesfixture.h"

#include "tests/support/datafixtures.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "desktop/reports/nvexcel.h"
#include "desktop/ui/desktopnotifier.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/dataviewmode.h"
#include "desktop/ui/pages/framedataview.h"
#include "desktop/ui/pages/frameexcelexportview.h"
#include "nvlib/widgets/nvprogress.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

// Each test function gets a fresh fixture, because Qt Test calls init before it and cleanup after
// it.
class TestTemplateExport : public TDataPagesTest {
  Q_OBJECT
 private slots:
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  void templateExportFillsTheWorkbookOrRefuses() {
    const TDateTime day = EncodeDate(2024, 3, 7);
    QVERIFY(WriteDay(Name(day, "R1"), day, 10));
    QDir().mkpath(fEnv->AppDir() + "/templates");
    // Both.xlsx has both sheets and TempOnly.xlsx lacks Humidity_Data. With relative humidity
    // ticked below, only Both.xlsx can take the export.
    QVERIFY(WriteWorkbook(fEnv->AppDir() + "/templates/Both.xlsx", {"Temperature_Data", "Humidity_Data"}));
    QVERIFY(WriteWorkbook(fEnv->AppDir() + "/templates/TempOnly.xlsx", {"Temperature_Data"}));
    QStringList opened;
    // Instead of opening a finished workbook, the export only records its path, so nothing is
    // opened on screen. The hook is reset at the end because the lambda refers to the local list.
    TExcelSession::SetWorkbookOpener([&](const QString& file) { opened << file; });
    TDesktopNotifierScope notifier;
    // Message boxes are recorded rather than shown, so the refusal can be checked without blocking
    // the test.
    TMessageDlgRecorder boxes;

    fWindow->actExportToExcel->trigger();
    auto* view = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(view);
    QCOMPARE(view->Mode(), int(dvmExportToExcel));
    SelectDay(view, day, "R1");
    view->chkbxRH->setChecked(true);
    view->btnViewData->click();
    // The template page comes from the window's page cache under the key built from its class name
    // and pnTemplateExport, not from CurrentPage.
    auto* page = qobject_cast<TframeExcelExportView*>(fWindow->CachedPage(
        TfrmConfiguration::PageKey(QStringLiteral("TframeExcelExportView"), pnTemplateExport, "1")));
    QVERIFY(page);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Template Selection"));
    // One day for one receiver was selected, so one data file goes to the template page.
    QCOMPARE(page->Files.size(), 1);
    QCOMPARE(page->lvTemplates->topLevelItemCount(), 2);
    // Export stays disabled until a template is selected in the list.
    QVERIFY(!page->btnExportData->isEnabled());

    page->lvTemplates->setCurrentItem(page->lvTemplates->findItems("TempOnly.xlsx", Qt::MatchExactly).first());
    QVERIFY(page->btnExportData->isEnabled());
    // The spy is made before the first click, so it catches the end of both exports; each wait
    // returns on the next emission.
    QSignalSpy ended(page, &TframeExcelExportView::ExportEnded);
    page->btnExportData->click();
    QVERIFY(ended.wait(30000));
    QCOMPARE(boxes.Texts(),
             QStringList{QStringLiteral("Selected template is not prepared to receive relative humidity data.")});
    QCOMPARE(boxes.Calls.first().HelpContext, 601);
    // A refused export never reaches the workbook opener.
    QVERIFY(opened.isEmpty());

    page->lvTemplates->setCurrentItem(page->lvTemplates->findItems("Both.xlsx", Qt::MatchExactly).first());
    page->btnExportData->click();
    QVERIFY(ended.wait(30000));
    QCOMPARE(opened.size(), 1);
    QVERIFY(QFileInfo::exists(opened.first()));
    QCOMPARE(page->pbProgress->Caption(), QStringLiteral("Export completed."));
    TExcelSession::SetWorkbookOpener(nullptr);
  }
};

SONDEL_DATA_PAGES_TEST_MAIN(TestTemplateExport)

#include "tst_templateexport.moc"

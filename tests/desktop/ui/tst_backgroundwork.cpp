// Long work of the data pages (the template export, the monthly report) runs
// off the GUI thread: while a job waits on a service that does not answer,
// the window handles its events and the job's button cancels it.
#include "tests/desktop/ui/uitestsupport.h"

#include "tests/support/datafixtures.h"

#include "common/sondelsettings.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/pages/frameexcelexportview.h"
#include "desktop/ui/pages/reportframemonthstats.h"
#include "desktop/ui/workoutcome.h"
#include "desktop/ui/workprogress.h"
#include "nvlib/widgets/nvprogress.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <stdexcept>

class TestBackgroundWork : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    QVERIFY(fData.isValid());
    gSondelSettings->SetDocsPath(fData.path());
    gSondelSettings->SetSessionDataPath(fData.path());
    // No day is stored here: the job asks the service for it, and the service
    // takes the request and never answers (until the client gives up).
    fEnv->Service.SetReply(QByteArray("DATA "), QByteArray(), TScriptedExchange::TEnd::Stall);
    gSondelSettings->SetIntegerValue(TRfTCPClientConnection::kLineTimeoutKey, 3);
  }
  void cleanup() {
    TExcelSession::SetWorkbookOpener(nullptr);
    TreportFrameMonthStats::PreviewHook = nullptr;
    fEnv.reset();
  }

  void templateExportRunsOffTheGuiThreadAndCancels() {
    QDir().mkpath(fEnv->AppDir() + "/templates");
    QVERIFY(WriteWorkbook(fEnv->AppDir() + "/templates/Book.xlsx", {"Temperature_Data"}));
    QStringList opened;
    TExcelSession::SetWorkbookOpener([&](const QString& file) { opened << file; });
    TframeExcelExportView page;
    page.Initialize();
    page.Files = {QStringLiteral("2024-03\\2024-mar-07_R1.drc")};
    page.ExportTemperature = true;
    page.lvTemplates->setCurrentItem(page.lvTemplates->topLevelItem(0));
    QSignalSpy ended(&page, &TframeExcelExportView::ExportEnded);

    page.btnExportData->click();
    QVERIFY(page.Exporting());
    QCOMPARE(page.btnExportData->text(), QStringLiteral("Cancel"));
    QVERIFY(page.btnExportData->isEnabled());
    QVERIFY(!page.lvTemplates->isEnabled());
    QVERIFY(WaitUntilHeld());
    QVERIFY(page.Exporting());
    QVERIFY(EventsRun());
    QVERIFY(ended.isEmpty());

    page.btnExportData->click();
    QVERIFY(ended.wait(30000));
    QVERIFY(!page.Exporting());
    QCOMPARE(page.pbProgress->Caption(), QStringLiteral("Export cancelled."));
    QCOMPARE(page.btnExportData->text(), QStringLiteral("Export Data To Template"));
    QVERIFY(page.btnExportData->isEnabled());
    QVERIFY(page.lvTemplates->isEnabled());
    QVERIFY(opened.isEmpty());
  }

  void reportRunsOffTheGuiThreadAndCancels() {
    int previews = 0;
    TreportFrameMonthStats::PreviewHook = [&](const TReportProject&, QWidget*) { ++previews; };
    TreportFrameMonthStats frame;
    frame.Year = 2024;
    frame.Month = 3;
    frame.lbRcvrs->addItem(QStringLiteral("R1"));
    frame.lbRcvrs->selectAll();
    frame.UpdateButtons();
    QSignalSpy ended(&frame, &TreportFrameMonthStats::GenerateEnded);

    frame.btnGenerate->click();
    QVERIFY(frame.Generating());
    QCOMPARE(frame.btnGenerate->text(), QStringLiteral("Cancel"));
    QVERIFY(frame.btnGenerate->isEnabled());
    QVERIFY(!frame.lbRcvrs->isEnabled());
    QVERIFY(WaitUntilHeld());
    QVERIFY(frame.Generating());
    QVERIFY(EventsRun());
    QVERIFY(ended.isEmpty());

    frame.btnGenerate->click();
    QVERIFY(ended.wait(30000));
    QVERIFY(!frame.Generating());
    QCOMPARE(frame.pbProgress->Caption(), QStringLiteral("Report cancelled."));
    QCOMPARE(frame.btnGenerate->text(), QStringLiteral("Generate Report"));
    QVERIFY(frame.btnGenerate->isEnabled());
    QVERIFY(frame.lbRcvrs->isEnabled());
    QCOMPARE(previews, 0);
  }

  // Every job's body ends alike: done, cancelled, or an error in its own words.
  void jobEndsComeOutAlike_data() {
    QTest::addColumn<int>("thrown");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("error");
    QTest::newRow("done") << 0 << false << QString();
    QTest::newRow("cancelled") << 1 << true << QString();
    QTest::newRow("data file") << 2 << false << QStringLiteral("No data in stream file.");
    QTest::newRow("workbook") << 3 << false << QStringLiteral("Messwerte März.xlsx is open elsewhere");
    QTest::newRow("library") << 4 << false << QStringLiteral("vector too long");
  }
  void jobEndsComeOutAlike() {
    QFETCH(int, thrown);
    TWorkOutcome outcome;
    bool ran = false;
    RunWork(outcome, [&] {
      ran = true;
      if (thrown == 1) throw TWorkCancelled{};
      if (thrown == 2) throw ERfEmptyFile();
      if (thrown == 3) throw EExcelError(QStringLiteral("Messwerte März.xlsx is open elsewhere"));
      if (thrown == 4) throw std::length_error("vector too long");
    });
    QVERIFY(ran);
    QTEST(outcome.Cancelled, "cancelled");
    QTEST(outcome.Error, "error");
  }

 private:
  // The job has asked the service for a day and waits for the answer.
  bool WaitUntilHeld() {
    return QTest::qWaitFor([this] { return !fEnv->Service.Commands().isEmpty(); }, 10000) &&
           fEnv->Service.Commands().first().startsWith("DATA ");
  }
  // An event posted to the GUI thread is handled while the job still waits.
  static bool EventsRun() {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    return QTest::qWaitFor([&] { return ran; }, 1000);
  }

  std::unique_ptr<TUiTestEnvironment> fEnv;
  QTemporaryDir fData;
};

QTEST_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"

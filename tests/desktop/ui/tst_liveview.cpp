// The live view: its caption and interval dialog, new points on each refresh
// from the service's current files and tables, and against the logging engine
// stand-in.
#include "tests/desktop/ui/datapagesfixture.h"

#include "tests/support/datafixtures.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/frmintervalselect.h"
#include "desktop/ui/pages/qcpchart.h"
#include "outside/logging_engine/loggingengine.h"

#include <qcustomplot.h>

#include <QAction>
#include <QComboBox>
#include <QtTest>

class TestLiveView : public TDataPagesTest {
  Q_OBJECT
 private slots:
  // QtTest calls init before and cleanup after each test function and each data row, so every row
  // gets a fresh fixture from SetUp and is torn down by TearDown.
  void init() { SetUp(); }
  void cleanup() { TearDown(); }

  // Each row pairs a stored interval with the caption ending it should produce: 0 gives none, 90
  // stays in minutes, 120 reads as 2 hours, 1440 as 24 hours and 2880 as 2 day(s).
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
    // The interval is stored before the page and the first dialog are built, so both see this
    // row's value.
    gSondelSettings->SetLiveViewInterval(minutes);
    TframeChartView page;
    page.Live = true;
    QVERIFY(page.GetCaption().startsWith(QStringLiteral("Live Data View @ ")));
    // Without an interval the caption must carry no bracket at all, not just lack this row's text.
    if (suffix.isEmpty())
      QVERIFY(!page.GetCaption().contains(QStringLiteral("[")));
    else
      QVERIFY2(page.GetCaption().endsWith(suffix), qPrintable(page.GetCaption()));
    // The dialog shows the stored interval, and nothing for one not in its list.
    TfrmIntervalSelect dialog;
    QCOMPARE(dialog.SelectedMinutes(), minutes);
    // Storing 45 after the first dialog exists affects only the second one.
    gSondelSettings->SetLiveViewInterval(45);
    TfrmIntervalSelect other;
    QCOMPARE(other.ComboBox1->currentIndex(), -1);
  }

  void liveViewSkipsARefusedReceiver() {
    const TDateTime today = Date();
    QVERIFY(WriteDay(DataFilePath("live_R1.drc"), today, 20));
    QVERIFY(WriteDay(DataFilePath("live_R2.drc"), today, 20));
    // R2's transmitters under other serials, so each receiver has its own series.
    {
      // Scan i is stamped i/1440 of a day, that is i minutes, after today's start, so the twenty
      // scans run from minute 0 to minute 19.
      TRFDataStreamWriter writer;
      QVERIFY(writer.Create(DataFilePath("live_R2.drc"), today, 1, 20));
      for (int i = 0; i < 20; ++i) {
        TRFScan scan;
        scan.Time = today + i / 1440.0;
        scan.Channels << Channel(1, "Freezer", 5678, kPortRed, -18.0);
        QVERIFY(writer.WriteScan(scan));
      }
    }
    // The HIST reply alternates receiver name and current file path and ends with a status line.
    fEnv->Service.SetReply(QStringLiteral("HIST "),
                           {QStringLiteral("R1"), QStringLiteral("C:\\Data\\live_R1.drc"), QStringLiteral("R2"),
                            QStringLiteral("C:\\Data\\live_R2.drc"), QStringLiteral("241 Ok")});
    // The RAW table carries transmitter 1234 on kPortRed at 5.0 and 2001 on kPortTempHum at 22.0
    // and 50.0, followed by six zero-filled TTxMod-sized blocks.
    const QByteArray table = TxRecord(1234, kPortRed, 5.0, 0) + TxRecord(2001, kPortTempHum, 22.0, 50.0) +
                             QByteArray(6 * int(sizeof(TTxMod)), '\0');
    // R2 answers NO, so a refresh gets nothing new for it; R1 answers OK with a timestamp half a
    // day after today's start, the base64 table and END.
    fEnv->Service.SetReply(QStringLiteral("RAW R2"), {QStringLiteral("NO"), QStringLiteral("200 Ok")});
    fEnv->Service.SetReply(QStringLiteral("RAW R1"),
                           {QStringLiteral("OK"), QString::number(today + 0.5, 'f', 8),
                            QString::fromLatin1(table.toBase64()), QStringLiteral("END"), QStringLiteral("200 Ok")});
    fWindow->actViewDataLive->trigger();
    auto* page = qobject_cast<TframeChartView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QVERIFY(page->Live);
    QVERIFY(fWindow->CaptionText().startsWith(QStringLiteral("Live Data View @ ")));
    QCOMPARE(page->LiveReceivers, QStringList({QStringLiteral("R1= 1"), QStringLiteral("R2= 1")}));
    // Finds a series by its key, a serial followed by a suffix, and yields null when no entry
    // matches so the QVERIFY below reports it.
    const auto series = [page](const QString& key) {
      for (const auto& entry : page->SeriesList)
        if (entry.Key == key) return entry.Series;
      return static_cast<TChartSeries*>(nullptr);
    };
    TChartSeries* fridge = series(QStringLiteral("1234_1T"));
    TChartSeries* humidity = series(QStringLiteral("2001_2R"));
    TChartSeries* freezer = series(QStringLiteral("5678_1T"));
    QVERIFY(fridge && humidity && freezer);
    const int before = page->Chart()->PointCount(fridge);
    const int freezerBefore = page->Chart()->PointCount(freezer);
    // The refresh adds R1's raw values as new points: 5.0 appended to 1234 and 50.0 as the newest
    // humidity point, while 5678 on the refused R2 keeps its count.
    page->Refresh(false);
    QCOMPARE(page->Chart()->PointCount(fridge), before + 1);
    QCOMPARE(page->Chart()->Graph(fridge)->data()->at(before)->value, 5.0);
    QCOMPARE(page->Chart()->Graph(humidity)->data()->at(page->Chart()->PointCount(humidity) - 1)->value, 50.0);
    QCOMPARE(page->Chart()->PointCount(freezer), freezerBefore);
    // With a 15-minute window only the 15 newest points stay.
    gSondelSettings->SetLiveViewInterval(15);
    page->Refresh(false);
    // After the narrower window the fridge series holds exactly 15 points, and index 14, the last,
    // holds R1's raw 5.0.
    QCOMPARE(page->Chart()->PointCount(fridge), 15);
    QCOMPARE(page->Chart()->Graph(fridge)->data()->at(14)->value, 5.0);
  }

  // HIST with only its status line lists no current files: the page is built and cached but never
  // made current or Live.
  void liveViewWithoutCurrentFilesIsNotShown() {
    fEnv->Service.SetReply(QStringLiteral("HIST "), {QStringLiteral("241 Ok")});
    fWindow->actViewDataLive->trigger();
    // Since the page is not current, it is fetched from the window's cache under the key of its
    // class name, pnLiveChart and an empty string.
    auto* page = qobject_cast<TframeChartView*>(
        fWindow->CachedPage(TfrmConfiguration::PageKey(QStringLiteral("TframeChartView"), pnLiveChart, QString())));
    QVERIFY(page);
    QVERIFY(!page->Live);
    QVERIFY(fWindow->CurrentPage() != page);
  }

  void liveViewAgainstTheEngine() {
    QTemporaryDir engineDir;
    QFile config(engineDir.filePath("engine.conf"));
    TSondelLoggerEngine engine;
    TEngineOptions options;
    // Port 0 is passed, and the port actually in use is read back through Port() after Start.
    options.port = 0;
    options.dataFolder = engineDir.filePath("data");
    options.logsFolder = engineDir.filePath("logs");
    options.configPath = engineDir.filePath("engine.conf");
    engine.SetOptions(options);
    QString error;
    QVERIFY2(engine.Start(error), qPrintable(error));
    gTcpClient->SetServer(QStringLiteral("127.0.0.1"), engine.Port());
    gSondelSettings->SetSessionDataPath(QString());
    QStringList receivers;
    gTcpClient->GetReceiverList(receivers);
    QVERIFY(!receivers.isEmpty());
    // The fixture's window is replaced by one built after the client was pointed at the engine, so
    // the live action runs against the engine.
    delete fWindow.data();
    fWindow = new TfrmConfiguration(nullptr);
    fWindow->actViewDataLive->trigger();
    auto* page = qobject_cast<TframeChartView*>(fWindow->CurrentPage());
    QVERIFY2(page && page->Live, "the live view loads the files the engine is writing");
    QVERIFY(!page->Chart()->Shown().isEmpty());
    TChartSeries* first = page->Chart()->Shown().first();
    const int before = page->Chart()->PointCount(first);
    // One refresh must add exactly one point to the first shown series, as with the scripted
    // replies above.
    page->Refresh(false);
    QCOMPARE(page->Chart()->PointCount(first), before + 1);
    engine.Stop();
  }
};

SONDEL_DATA_PAGES_TEST_MAIN(TestLiveView)

#include "tst_liveview.moc"

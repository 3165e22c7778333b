// What the operator sees of the logging service: when it stops answering, the
// window's title, the receiver summary and Logging Status say so within the
// watch's next checks, and recover when it answers again; active alarms show
// in the summary row, the tray icon and Alarm Status ("No active alarms"
// when there are none). Tray and window share the one watch.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/pages/framealarmview.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/framereceiverview.h"
#include "desktop/ui/pages/framestatusview.h"
#include "desktop/ui/servicewatch.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {
constexpr int kWaitMs = 20000;  // the watch checks every second; this only bounds a broken run

QTreeWidgetItem* Row(TFrameReceiverView* summary, const QString& name) {
  for (int i = 0; i < summary->lvReceiverView->topLevelItemCount(); ++i)
    if (summary->lvReceiverView->topLevelItem(i)->text(1) == name) return summary->lvReceiverView->topLevelItem(i);
  return nullptr;
}
}  // namespace

class TestServiceState : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  void cleanup() {
    fTray.reset();
    TearDown();
  }

  void aStoppedServiceShowsEverywhereAndRecovers() {
    const QString error = StartEngine();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    OpenTrayAndWindow();
    TframeReceiverSet* receiver = OpenReceiver(QStringLiteral("USB8-0417"));
    QVERIFY(receiver);
    TFrameReceiverView* summary = receiver->Summary();
    QVERIFY(Row(summary, QStringLiteral("Cold room")));
    QCOMPARE(Row(summary, QStringLiteral("Cold room"))->text(7), QStringLiteral("OK"));

    fEngine.reset();  // the service goes away
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->windowTitle(), QStringLiteral("Sondel Desktop (No connection to 127.0.0.1)"),
                              kWaitMs);
    QCOMPARE(fTray->IconIndex(), int(TfrmSysTray::icoNotConnected));
    QTreeWidgetItem* cold = Row(summary, QStringLiteral("Cold room"));
    QVERIFY(cold);
    QVERIFY(cold->text(7).startsWith(QStringLiteral("no connection since ")));
    QVERIFY2(cold->text(4).contains(QStringLiteral(" (at ")), qPrintable(cold->text(4)));
    // Logging Status says so as well (it stays reachable for that).
    fWindow->actLogStatus->trigger();
    auto* status = qobject_cast<TframeStatusView*>(fWindow->CurrentPage());
    QVERIFY(status);
    QCOMPARE(status->memStatus->toPlainText().section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Logging: no connection"));

    // Back again on a new port: everything follows at once.
    fEngine = std::make_unique<TEngineUnderTest>();
    QVERIFY2(fEngine->Started(), qPrintable(fEngine->Error()));
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->windowTitle(), QStringLiteral("Sondel Desktop (Connected locally)"), kWaitMs);
    QCOMPARE(fTray->IconIndex(), int(TfrmSysTray::icoConnected));
    QTRY_VERIFY_WITH_TIMEOUT(!status->memStatus->toPlainText().startsWith(QStringLiteral("Logging: no connection")),
                             kWaitMs);
  }

  void activeAlarmsShowInTheSummaryTheTrayAndAlarmStatus() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    gSondelSettings->SetAlarmInterval(0);
    gSondelSettings->SetLowLimitTemp(1101, -20);
    gSondelSettings->SetHighLimitTemp(1101, -10);  // the cold room reads warmer than that
    fEngine = std::make_unique<TEngineUnderTest>();
    QVERIFY2(fEngine->Started(), qPrintable(fEngine->Error()));
    OpenTrayAndWindow();
    TframeReceiverSet* receiver = OpenReceiver(QStringLiteral("USB8-0417"));
    QVERIFY(receiver);
    TFrameReceiverView* summary = receiver->Summary();
    QTRY_VERIFY_WITH_TIMEOUT(!CurrentServiceStatus().Alarms.isEmpty(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        Row(summary, QStringLiteral("Cold room"))->text(7).startsWith(QStringLiteral("temperature ")), kWaitMs);
    QVERIFY(Row(summary, QStringLiteral("Cold room"))->text(7).contains(QStringLiteral(" above -10.0")));
    QCOMPARE(Row(summary, QStringLiteral("Office"))->text(7), QStringLiteral("OK"));
    QCOMPARE(fTray->IconIndex(), int(TfrmSysTray::icoAlarm));
    QVERIFY(fTray->ToolTip().contains(QStringLiteral("Cold room: temperature ")));
    fWindow->actAlarmStatus->trigger();
    auto* alarms = qobject_cast<TframeAlarmView*>(fWindow->CurrentPage());
    QVERIFY(alarms);
    QVERIFY(alarms->memAlarmStatus->toPlainText().contains(QStringLiteral("Cold room: temperature ")));

    // Cleared in the store: the engine drops the alarm, every view follows.
    gSondelSettings->SetHighLimitTemp(1101, 100);
    QTRY_COMPARE_WITH_TIMEOUT(alarms->memAlarmStatus->toPlainText(), QStringLiteral("No active alarms"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(fTray->IconIndex(), int(TfrmSysTray::icoConnected), kWaitMs);
  }

 private:
  void OpenTrayAndWindow() {
    fTray = std::make_unique<TfrmSysTray>(nullptr, false);
    fTray->Start();
    fTray->OpenDesktop();
    fWindow = fTray->Desktop();
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->windowTitle(), QStringLiteral("Sondel Desktop (Connected locally)"), kWaitMs);
  }
  TframeReceiverSet* OpenReceiver(const QString& name) {
    for (TExplorerItem* i : fWindow->findChildren<TExplorerItem*>())
      if (i->text() == name) i->click();
    return qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
  }

  std::unique_ptr<TfrmSysTray> fTray;
};

QTEST_MAIN(TestServiceState)
#include "tst_servicestate.moc"

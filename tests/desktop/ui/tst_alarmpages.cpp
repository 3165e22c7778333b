// "Alarm Configuration" in both delivery modes, and the transmitter page's
// test alarms, against the logging engine and web alarm service stand-ins.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/support/smtptestserver.h"
#include "tests/desktop/ui/uitestsupport.h"
#include "tests/desktop/ui/webalarmfixture.h"

#include "common/sondelsettings.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/collapsepanel.h"
#include "desktop/ui/pages/framealarms.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/smtpsigninpanel.h"
#include "desktop/ui/pages/frametxconfig.h"
#include "desktop/ui/statuspanels.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
const QString kSID = QStringLiteral("S-1001");
const QString kPass = QStringLiteral("pass-42");

// setText alone does not emit textEdited, so it is emitted here as typing would.
void Type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
}
}  // namespace

class TestAlarmPages : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  void init() {
    const QString error = StartEngine();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // With the probe answering true the alarm system box offers both modes.
    TframeAlarms::SetEngineProbe([] { return true; });
    OpenWindow();
  }
  void cleanup() { TearDown(); }

  // Settings stored before the page opens load into it; the input hook answers only the address
  // prompt, and interval choice 6 is saved as 120 minutes.
  void mailSettingsLoadEditAndSave() {
    gSondelSettings->SetAlarmMode(amSMTP);
    gSondelSettings->SetAlarmSMTPHost(QStringLiteral("mail.plant.example"));
    gSondelSettings->SetAlarmAddresses(QStringLiteral("a@x.org;b@x.org"));
    gSondelSettings->SetAlarmInterval(30);
    TframeAlarms* page = Open();
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Alarm Configuration"));
    QCOMPARE(page->cbAlarmSystems->count(), 2);
    QCOMPARE(page->cbAlarmSystems->currentIndex(), 0);
    QVERIFY(page->pnlInternalAlarms->isVisibleTo(page));
    QVERIFY(!page->pnlSondelWebAlarms->isVisibleTo(page));
    QCOMPARE(page->lbAlarmAddresses->count(), 2);
    QCOMPARE(page->cbxAlarmTimeCondition->currentText(), QStringLiteral("30 Minutes"));
    QVERIFY(!page->Editing());
    // No address is selected yet.
    QVERIFY(!page->btnEditAddress->isEnabled());

    SetInputQueryHook([](const QString& caption, const QString&, QString& value) {
      if (caption != QLatin1String("Alarm E-mail Address")) return false;
      value = QStringLiteral("c@x.org");
      return true;
    });
    page->btnAddAddress->click();
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Address Added"));
    Type(page->fldSMTPServerAddress, QStringLiteral("smtp.plant.example"));
    page->cbxAlarmTimeCondition->setCurrentIndex(6);
    // Edits survive the periodic refresh.
    page->Refresh(false);
    QCOMPARE(page->fldSMTPServerAddress->text(), QStringLiteral("smtp.plant.example"));
    QCOMPARE(page->lbAlarmAddresses->count(), 3);
    // Submit writes the host, the addresses joined by semicolons with the new one last, and the
    // interval.
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->AlarmSMTPHost(), QStringLiteral("smtp.plant.example"));
    QCOMPARE(gSondelSettings->AlarmAddresses(), QStringLiteral("a@x.org;b@x.org;c@x.org"));
    QCOMPARE(gSondelSettings->AlarmInterval(), 120);
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Settings Saved"));
  }

  void mailServerProbeAndTestAlarm() {
    gSondelSettings->SetAlarmMode(amSMTP);
    gSondelSettings->SetAlarmAddresses(QStringLiteral("ops@x.org"));
    TframeAlarms* page = Open();
    TSmtpTestServer greeter({TSmtpTestServerSetup::kPlain, 0, QString(), QString()});
    QString error;
    QVERIFY2(greeter.Start(&error), qPrintable(error));
    gSondelSettings->SetAlarmSMTPHost(QStringLiteral("127.0.0.1:%1").arg(greeter.Port()));
    TMessageDlgRecorder boxes;
    // The test runs off the window's thread; its box comes when the server has answered.
    QSignalSpy tested(page->pnlServerSignIn, &TSmtpSignInPanel::ServerTestDone);
    page->btnServerTest->click();
    QVERIFY(tested.wait(30000));
    QVERIFY2(boxes.Texts().value(0).startsWith(QStringLiteral("220 ")), qPrintable(boxes.Texts().value(0)));
    QVERIFY(boxes.Texts().value(0).endsWith(QStringLiteral("\r\nWas the response from the configured mail server")));
    // Nothing listens on port 1, so the second probe fails with the reach error appended to the
    // box.
    gSondelSettings->SetAlarmSMTPHost(QStringLiteral("127.0.0.1:1"));
    page->btnServerTest->click();
    QVERIFY(tested.wait(30000));
    QVERIFY2(
        boxes.Texts().value(1).startsWith(QStringLiteral("Unable to establish communication with the configured SMTP "
                                                         "server.\r\nPlease check the settings on the Alarm "
                                                         "Configuration page\r\n\r\ncannot reach 127.0.0.1:1")),
        qPrintable(boxes.Texts().value(1)));
    // "Test Alarms": asked, then the logging service records the test for the stored list.
    boxes.Answer(QMessageBox::Yes);
    page->btnTestAlarms->click();
    QCOMPARE(boxes.Texts().value(2), QStringLiteral("Send test alert to all users on the contact list?"));
    // The engine writes the test alarm log in the logs folder beside its data folder.
    QFile log(fEngine->DataFolder() + QStringLiteral("/../logs/alarmtests.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("test alarm to ops@x.org"));
  }

  void webAlarmModeTestsAndSaves() {
    TWebAlarmUnderTest service(kSID, kPass, QStringLiteral("PlantA"));
    QVERIFY2(service.Started(), qPrintable(service.Error()));
    gSondelSettings->SetAlarmMode(amAlarmGate);
    gSondelSettings->SetAlarmgateServers(service.Address());
    gSondelSettings->SetAlarmgateSID(kSID);
    gSondelSettings->SetAlarmgatePass(kPass);
    gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("PlantA"));
    gSondelSettings->SetAlarmgateBeaconRate(90);
    TframeAlarms* page = Open();
    QCOMPARE(page->cbAlarmSystems->currentIndex(), 1);
    QVERIFY(page->pnlSondelWebAlarms->isVisibleTo(page));
    QVERIFY(!page->pnlInternalAlarms->isVisibleTo(page));
    QCOMPARE(page->fldSondelWebPassword->text(), kPass);
    QCOMPARE(page->seBeaconInterval->value(), 90);
    QCOMPARE(page->lbServerAddresses->count(), 1);
    // Both the credential and the beacon test need a chosen server.
    QVERIFY(!page->btnTestSondelWebCreds->isEnabled());  // no server chosen
    page->lbServerAddresses->setCurrentRow(0);
    QVERIFY(page->btnTestSondelWebCreds->isEnabled());
    QVERIFY(page->btnBeaconTest->isEnabled());

    TMessageDlgRecorder boxes;
    page->btnTestSondelWebCreds->click();
    page->btnBeaconTest->click();
    QCOMPARE(boxes.Texts(), QStringList({QStringLiteral("Validated"), QStringLiteral("Beacon Emitted successfully")}));
    QVERIFY(!page->btnAddSystem->isEnabled());
    // A beacon name the service does not know gives "Beacon Unconfigured" and enables adding or
    // renaming the system.
    Type(page->fldBeaconName, QStringLiteral("PlantB"));
    page->btnBeaconTest->click();
    QCOMPARE(boxes.Texts().value(2), QStringLiteral("Beacon Unconfigured"));
    QVERIFY(page->btnAddSystem->isEnabled());
    QVERIFY(page->btnChangeSystemName->isEnabled());
    // The envelope uses the stored password: a wrong one is "NOT Validated".
    gSondelSettings->SetAlarmgatePass(QStringLiteral("wrong"));
    page->btnTestSondelWebCreds->click();
    QVERIFY(boxes.Texts().value(3).startsWith(QStringLiteral("NOT Validated\r\n")));  // and why

    // Saving without a password is refused and not reported as saved.
    fWindow->StatusBar()->SetPanelText(2, QString());
    Type(page->fldSondelWebPassword, QString());
    QVERIFY(!page->SubmitChanges());
    QCOMPARE(boxes.Texts().value(4), QStringLiteral("Please enter the SID and passcode before saving the settings."));
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QString());
    // The refused save left the stored password as it was.
    QCOMPARE(gSondelSettings->AlarmgatePass(), QStringLiteral("wrong"));
    Type(page->fldSondelWebPassword, kPass);
    page->seBeaconInterval->setValue(120);
    QVERIFY(page->SubmitChanges());
    QCOMPARE(gSondelSettings->AlarmgatePass(), kPass);
    // The raw stored value differs from the passcode itself.
    QVERIFY(gSondelSettings->GetStringValue(QStringLiteral("AGPass"), QString()) != kPass);  // stored protected
    QCOMPARE(gSondelSettings->AlarmgateBeaconRate(), 120);
    QCOMPARE(gSondelSettings->AlarmgateBeaconName(), QStringLiteral("PlantB"));
    QCOMPARE(gSondelSettings->AlarmgateServers(), service.Address());
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Settings Saved"));
  }

  void switchingTheSystemIsImmediate() {
    gSondelSettings->SetAlarmMode(amAlarmGate);
    // With the probe false only one mode is offered and nothing is selected, yet the stored web
    // mode still shows its panel; choosing index 0 changes the mode at once, without a submit.
    TframeAlarms::SetEngineProbe([] { return false; });
    TframeAlarms* page = Open();
    // Without the engine library the web entry is not offered, yet the stored mode shows its panel.
    QCOMPARE(page->cbAlarmSystems->count(), 1);
    QCOMPARE(page->cbAlarmSystems->currentIndex(), -1);
    QVERIFY(page->pnlSondelWebAlarms->isVisibleTo(page));
    page->AlarmSystemChosen(0);
    QCOMPARE(gSondelSettings->AlarmMode(), amSMTP);
    QVERIFY(page->pnlInternalAlarms->isVisibleTo(page));
    // A stored interval that is no choice leaves the box alone, and saving keeps it.
    gSondelSettings->SetAlarmInterval(-1);
    page->cbxAlarmTimeCondition->setCurrentIndex(-1);
    page->Refresh(false);
    QCOMPARE(page->cbxAlarmTimeCondition->currentIndex(), -1);
    page->SubmitChanges();
    QCOMPARE(gSondelSettings->AlarmInterval(), -1);
  }

  void transmitterTestAlarmsAtTheWebService() {
    TWebAlarmUnderTest service(kSID, kPass, QStringLiteral("*"));
    QVERIFY2(service.Started(), qPrintable(service.Error()));
    gSondelSettings->SetAlarmMode(amAlarmGate);
    gSondelSettings->SetAlarmMaster(true);
    gSondelSettings->SetAlarmgateServers(service.Address());
    gSondelSettings->SetAlarmgateSID(kSID);
    gSondelSettings->SetAlarmgatePass(kPass);
    // Limits on serial 1103, which DefaultConfig puts on channel 3 of USB8-0417; with no humidity
    // limits set, no humidity test button shows.
    gSondelSettings->SetLowLimitTemp(1103, 10);
    gSondelSettings->SetHighLimitTemp(1103, 30);
    TframeReceiverSet* receiver = nullptr;
    // Opens the receiver page by clicking its explorer entry.
    for (TExplorerItem* i : fWindow->findChildren<TExplorerItem*>())
      if (i->text() == QLatin1String("USB8-0417")) i->click();
    receiver = qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
    QVERIFY(receiver);
    TframeTxConfig* tx = receiver->TransmitterPage(3);
    QVERIFY(tx->btnAlarmTestT->isVisibleTo(tx));
    QVERIFY(!tx->btnAlarmTestT->isEnabled());       // until a status answer says no alarm is open
    QVERIFY(!tx->btnAlarmTestRH->isVisibleTo(tx));  // no humidity range
    QVERIFY(!tx->cpReporting->Expanded());          // contacts live at the web service in this mode
    // A status answer of "OK : " enables the test button.
    tx->btnAlarmStatusT->click();
    QVERIFY(tx->lblAlarmStatusT->text().startsWith(QStringLiteral("OK : ")));
    QVERIFY(tx->btnAlarmTestT->isEnabled());
    // Raising a test alarm stores its id and disables the test until the alarm is cleared.
    tx->btnAlarmTestT->click();
    QVERIFY(!tx->TemperatureAlarmId().isEmpty());
    QVERIFY(tx->lblAlarmStatusT->text().contains(QStringLiteral("raised")));
    QVERIFY(!tx->btnAlarmTestT->isEnabled());
    QVERIFY(tx->btnAlarmClearT->isEnabled());
    tx->btnAlarmClearT->click();
    QVERIFY(tx->TemperatureAlarmId().isEmpty());
    QVERIFY(tx->lblAlarmStatusT->text().contains(QStringLiteral("cleared")));
    // No server at the address: not delivered, nothing thrown, the message is empty.
    gSondelSettings->SetAlarmgateServers(QStringLiteral("http://127.0.0.1:1"));
    tx->btnAlarmStatusT->click();
    QCOMPARE(tx->lblAlarmStatusT->text(), QStringLiteral("ERROR : "));
  }

 private:
  // Opens the alarm page through its action; null when some other page became current.
  TframeAlarms* Open() {
    fWindow->actConfigAlarm->trigger();
    return qobject_cast<TframeAlarms*>(fWindow->CurrentPage());
  }
};

// QTEST_MAIN builds the application and runs each private slot with init before it and cleanup
// after it.
QTEST_MAIN(TestAlarmPages)
#include "tst_alarmpages.moc"

// Checked input: contact addresses must be e-mail addresses, alarm limits
// numbers within the sensor's range with Low below High; the transmitter
// page marks a refused limit, says why and stores nothing.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/framealarms.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/frametxconfig.h"
#include "desktop/ui/pages/inputchecks.h"
#include "desktop/ui/statuspanels.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
// setText alone does not emit textEdited, which Qt keeps for user edits, so the signal is sent by
// hand to act like typing.
void Type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
}
}  // namespace

// Each test that needs the engine and the window starts them itself; cleanup tears them down after
// every test.
class TestInputChecks : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  void cleanup() { TearDown(); }

  // Accepted: surrounding blanks, and a host without a dot. Refused: no @ or more than one, an
  // empty name or host, a blank inside, two addresses, a doubled dot, or a host label that ends in
  // a dash.
  void emailAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "ops@example.com" << true;
    QTest::newRow("dots and plus") << "night.shift+lab@mail.example.org" << true;
    QTest::newRow("single label host") << "root@localhost" << true;
    QTest::newRow("blanks around") << "  ops@example.com " << true;
    QTest::newRow("no at") << "not an address" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no name") << "@example.com" << false;
    QTest::newRow("no host") << "ops@" << false;
    QTest::newRow("two ats") << "a@b@example.com" << false;
    QTest::newRow("blank inside") << "o ps@example.com" << false;
    QTest::newRow("two addresses") << "a@x.org;b@x.org" << false;
    QTest::newRow("double dot") << "a..b@example.com" << false;
    QTest::newRow("host ends in dash") << "a@exa-.com" << false;
  }
  void emailAddresses() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Each row's text is checked alone, with no window open.
    QCOMPARE(IsEmailAddress(text), accepted);
  }

  void limitPairs_data() {
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<bool>("accepted");
    // field is the refused field: 0 for low, 1 for high, and -1 when the pair is accepted. why is
    // the expected message, empty when the pair is accepted.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("why");
    // A red sensor: -30 to 125.
    QTest::newRow("in range") << "2"
                              << "8" << true << -1 << "";
    // Equal limits and two empty fields are both accepted, as an alarm that is off.
    QTest::newRow("equal: alarm off") << "5"
                                      << "5" << true << -1 << "";
    QTest::newRow("both empty: alarm off") << ""
                                           << "" << true << -1 << "";
    QTest::newRow("decimals") << "-2.5"
                              << "7.25" << true << -1 << "";
    QTest::newRow("low not a number") << "abc"
                                      << "10" << false << 0 << "\"abc\" is not a number.";
    QTest::newRow("high not a number") << "1"
                                       << "ten" << false << 1 << "\"ten\" is not a number.";
    QTest::newRow("low missing") << ""
                                 << "10" << false << 0 << "Enter a low limit.";
    // An inverted pair is blamed on the low field.
    QTest::newRow("inverted") << "40"
                              << "10" << false << 0 << "The low limit must be below the high limit.";
    // A limit outside the sensor's -30 to 125 is blamed on its own field.
    QTest::newRow("high beyond the sensor") << "0"
                                            << "200" << false << 1 << "The sensor measures from -30 to 125.";
    QTest::newRow("low beyond the sensor") << "-40"
                                           << "0" << false << 0 << "The sensor measures from -30 to 125.";
    // Equal text that is not a number is still refused, so the number check comes before equal
    // pairs are let through.
    QTest::newRow("equal but no number") << "x"
                                         << "x" << false << 0 << "\"x\" is not a number.";
  }
  void limitPairs() {
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(bool, accepted);
    QFETCH(int, field);
    QFETCH(QString, why);
    QString error;
    // refused starts at -1, so the accepted rows also prove the call leaves it at -1.
    int refused = -1;
    QCOMPARE(CheckLimitPair(low, high, true, -30, 125, &error, &refused), accepted);
    QCOMPARE(refused, field);
    QCOMPARE(error, why);
  }

  // Stores 2 and 8 as the temperature limits of serial 1101, types an inverted pair into slot 1 of
  // receiver USB8-0417, and checks that submitting keeps the stored values.
  void transmitterPageRefusesBadLimits() {
    const QString error = StartEngine();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    gSondelSettings->SetLowLimitTemp(1101, 2);
    gSondelSettings->SetHighLimitTemp(1101, 8);
    OpenWindow();
    TframeTxConfig* cold = OpenSlot(QStringLiteral("USB8-0417"), 1);
    QVERIFY(cold);
    Type(cold->fldTempLow, QStringLiteral("40"));
    Type(cold->fldTempHigh, QStringLiteral("10"));
    // The field says why at once.
    QCOMPARE(cold->lblLimitsError->text(),
             QStringLiteral("Temperature alarm: The low limit must be below the high limit."));
    // The same reason, without the alarm prefix, goes on the low field's tooltip, since the low
    // field is the one blamed.
    QCOMPARE(cold->fldTempLow->toolTip(), QStringLiteral("The low limit must be below the high limit."));
    // Submitting a refused pair stores neither limit and shows "Settings Not Saved" in status
    // panel 2.
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->LowLimitTemp(1101), 2.0);
    QCOMPARE(gSondelSettings->HighLimitTemp(1101), 8.0);
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Settings Not Saved"));
    QVERIFY(cold->Changed());  // the typed values stay for mending
    QCOMPARE(cold->fldTempLow->text(), QStringLiteral("40"));

    // A new bad value replaces the earlier complaint with its own reason.
    Type(cold->fldTempLow, QStringLiteral("abc"));
    QCOMPARE(cold->lblLimitsError->text(), QStringLiteral("Temperature alarm: \"abc\" is not a number."));
    // Discarding puts back the stored limits, and the complaint goes with the typed ones.
    cold->DiscardEdits();
    // After discarding, the low field holds 2 again, and both the label and the tooltip are
    // cleared.
    QCOMPARE(cold->fldTempLow->text(), QStringLiteral("2"));
    QVERIFY(cold->lblLimitsError->text().isEmpty());
    QVERIFY(cold->fldTempLow->toolTip().isEmpty());
    // High first: with low still 2, the pair 2 and 10 is valid, and 3 and 10 is valid too, so no
    // complaint appears at any step.
    Type(cold->fldTempHigh, QStringLiteral("10"));
    Type(cold->fldTempLow, QStringLiteral("3"));
    QVERIFY(cold->lblLimitsError->text().isEmpty());
    QVERIFY(cold->fldTempLow->toolTip().isEmpty());
    // Now both typed limits are stored.
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->LowLimitTemp(1101), 3.0);
    QCOMPARE(gSondelSettings->HighLimitTemp(1101), 10.0);
  }

  void contactAddressesMustBeAddresses() {
    const QString error = StartEngine();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    OpenWindow();
    TframeTxConfig* cold = OpenSlot(QStringLiteral("USB8-0417"), 1);
    QVERIFY(cold);
    // The hook hands back whatever typed holds when it is called, so changing typed changes the
    // next answer.
    QString typed = QStringLiteral("not an address");
    SetInputQueryHook([&](const QString&, const QString&, QString& value) {
      value = typed;
      return true;
    });
    // Records the texts of message boxes shown from here on.
    TMessageDlgRecorder boxes;
    cold->AddAddress();
    // A refused address adds nothing and says so in a box whose two lines are joined by \r\n.
    QCOMPARE(cold->lbAlarmAddresses->count(), 0);
    QCOMPARE(boxes.Texts().value(0),
             QStringLiteral("\"not an address\" is not an e-mail address.\r\nNothing was added."));
    typed = QStringLiteral("ops@example.com");
    cold->AddAddress();
    // A valid address is added, and submitting leaves the page unchanged.
    QCOMPARE(cold->lbAlarmAddresses->count(), 1);
    fWindow->miSubmitChanges->trigger();
    QVERIFY(!cold->Changed());

    // The alarm page's list and sender address are checked the same way.
    gSondelSettings->SetAlarmMode(amSMTP);
    TframeAlarms::SetEngineProbe([] { return false; });
    fWindow->actConfigAlarm->setEnabled(true);
    fWindow->actConfigAlarm->trigger();
    auto* alarms = qobject_cast<TframeAlarms*>(fWindow->CurrentPage());
    QVERIFY(alarms);
    typed = QStringLiteral("not an address");
    // The count is taken first, so the check holds whatever addresses the list already had.
    const int before = alarms->lbAlarmAddresses->count();
    alarms->AddAddress();
    QCOMPARE(alarms->lbAlarmAddresses->count(), before);
    // An invalid sender address makes SubmitChanges return false and leaves the stored sender
    // unchanged.
    Type(alarms->fldAlarmSenderAddress, QStringLiteral("sender at plant"));
    const QString stored = gSondelSettings->AlarmSenderAddress();
    QVERIFY(!alarms->SubmitChanges());
    QCOMPARE(gSondelSettings->AlarmSenderAddress(), stored);
  }

 private:
  TframeTxConfig* OpenSlot(const QString& receiver, int slot) {
    // Clicks every explorer item whose text is the receiver's name, then asks the resulting
    // receiver page for the slot's transmitter page; returns null if the current page is not a
    // receiver page.
    for (TExplorerItem* i : fWindow->findChildren<TExplorerItem*>())
      if (i->text() == receiver) i->click();
    auto* page = qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
    return page ? page->TransmitterPage(slot) : nullptr;
  }
};

QTEST_MAIN(TestInputChecks)
#include "tst_inputchecks.moc"

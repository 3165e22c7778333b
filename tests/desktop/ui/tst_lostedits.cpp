// No edit is lost: every control of "Alarm Configuration" survives the
// periodic refresh and reaches the store; leaving or closing the window with
// unsaved edits asks Save / Discard / Cancel (Save the default); a password
// the store refuses is reported and stays in the dialog as typed.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmpdcauth.h"
#include "desktop/ui/pages/framealarms.h"
#include "desktop/ui/pages/framelogging.h"
#include "desktop/ui/statuspanels.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestLostEdits : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  void init() {
    const QString error = StartEngine();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    TframeAlarms::SetEngineProbe([] { return false; });
    gSondelSettings->SetAlarmMode(amSMTP);
    gSondelSettings->SetAlarmMaster(true);
    gSondelSettings->SetAlarmRepeat(false);
    gSondelSettings->SetSystemAlarms(false);
    gSondelSettings->SetAlarmInterval(120);
    OpenWindow();
  }
  void cleanup() { TearDown(); }

  void alarmCheckBoxesSurviveARefreshAndAreStored() {
    fWindow->actConfigAlarm->trigger();
    auto* page = qobject_cast<TframeAlarms*>(fWindow->CurrentPage());
    QVERIFY(page);
    QVERIFY(!page->Editing());
    QVERIFY(page->cbAlarmMaster->isChecked());
    QCOMPARE(page->cbxAlarmTimeCondition->currentText(), QStringLiteral("2 Hours"));
    // As the operator does it: clicks and a choice in the box, nothing typed.
    page->cbAlarmMaster->click();
    page->cbRepeatAlarm->click();
    page->cbSendSystemAlarms->click();
    page->cbxAlarmTimeCondition->setCurrentIndex(page->cbxAlarmTimeCondition->findText(QStringLiteral("30 Minutes")));
    QVERIFY(page->Editing());
    page->Refresh(false);  // the window's tick
    QVERIFY(!page->cbAlarmMaster->isChecked());
    QVERIFY(page->cbRepeatAlarm->isChecked());
    QVERIFY(page->cbSendSystemAlarms->isChecked());
    QCOMPARE(page->cbxAlarmTimeCondition->currentText(), QStringLiteral("30 Minutes"));
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->AlarmMaster(), false);
    QCOMPARE(gSondelSettings->AlarmRepeat(), true);
    QCOMPARE(gSondelSettings->SystemAlarms(), true);
    QCOMPARE(gSondelSettings->AlarmInterval(), 30);
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Settings Saved"));
    // Stored: refreshes show the store again.
    QVERIFY(!page->Editing());
    gSondelSettings->SetAlarmRepeat(false);
    page->Refresh(false);
    QVERIFY(!page->cbRepeatAlarm->isChecked());
  }

  void leavingWithUnsavedEditsAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("stored");
    QTest::newRow("save") << int(QMessageBox::Save) << true << 30;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << 120;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << 120;
  }
  void leavingWithUnsavedEditsAsks() {
    QFETCH(int, answer);
    QFETCH(bool, left);
    QFETCH(int, stored);
    fWindow->actConfigAlarm->trigger();
    auto* page = qobject_cast<TframeAlarms*>(fWindow->CurrentPage());
    QVERIFY(page);
    page->cbxAlarmTimeCondition->setCurrentIndex(page->cbxAlarmTimeCondition->findText(QStringLiteral("30 Minutes")));
    TMessageDlgRecorder boxes;
    boxes.Answer(QMessageBox::StandardButton(answer));
    fWindow->actAlarmStatus->setEnabled(true);
    fWindow->actAlarmStatus->trigger();
    QCOMPARE(boxes.Calls.size(), 1);
    QCOMPARE(boxes.Calls[0].Buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(boxes.Calls[0].DefaultButton, QMessageBox::Save);
    QCOMPARE(fWindow->CurrentPage() != page, left);
    QCOMPARE(gSondelSettings->AlarmInterval(), stored);
    // Cancel keeps the edit on the page; the others leave a page that shows the store.
    QCOMPARE(page->cbxAlarmTimeCondition->currentText(),
             left ? (stored == 30 ? QStringLiteral("30 Minutes") : QStringLiteral("2 Hours"))
                  : QStringLiteral("30 Minutes"));
  }

  void closingTheWindowWithUnsavedEditsAsks() {
    fWindow->actConfigAlarm->trigger();
    auto* page = qobject_cast<TframeAlarms*>(fWindow->CurrentPage());
    QVERIFY(page);
    fWindow->show();
    page->cbRepeatAlarm->click();
    TMessageDlgRecorder boxes;
    boxes.Answer(QMessageBox::Cancel);
    QVERIFY(!fWindow->close());  // refused: the window and the edit stay
    QVERIFY(fWindow);
    QVERIFY(page->cbRepeatAlarm->isChecked());
    QCOMPARE(gSondelSettings->AlarmRepeat(), false);
    boxes.Answer(QMessageBox::Save);
    fWindow->close();
    QCOMPARE(boxes.Calls.size(), 2);
    QCOMPARE(gSondelSettings->AlarmRepeat(), true);
  }

  void aRefusedArchivePasswordIsReportedAndKept() {
    gSondelSettings->SetArchiveUserId(QStringLiteral("old"));
    QVERIFY(gSondelSettings->SetArchiveUserPass(QStringLiteral("old-pass")));
    fWindow->actConfigLog->setEnabled(true);
    fWindow->actConfigLog->trigger();
    auto* page = qobject_cast<TframeLogging*>(fWindow->CurrentPage());
    QVERIFY(page);
    TMessageDlgRecorder boxes;
    const QString tooLong(300, QLatin1Char('x'));
    QStringList seen;
    int round = 0;
    // The dialog is modal: drive it from inside its own loop, once per showing.
    std::function<void()> drive = [&] {
      auto* dialog = qobject_cast<TfrmPDCAuth*>(QApplication::activeModalWidget());
      if (!dialog) {
        QTimer::singleShot(10, drive);
        return;
      }
      seen << dialog->fldUserPass->text();
      if (round++ == 0) {
        dialog->fldUserId->setText(QStringLiteral("new"));
        dialog->fldUserPass->setText(tooLong);
        QTimer::singleShot(0, drive);  // for the dialog shown again
        dialog->btnOK->click();
      } else {
        dialog->btnCancel->click();
      }
    };
    QTimer::singleShot(0, drive);
    page->btnAuthenticationClick();
    QCOMPARE(round, 2);
    QCOMPARE(seen, QStringList({QStringLiteral("old-pass"), tooLong}));  // as typed, not lost
    QCOMPARE(boxes.Calls.size(), 1);
    QCOMPARE(boxes.Calls[0].Type, mtError);
    QVERIFY(boxes.Calls[0].Text.startsWith(QStringLiteral("The archive password was not saved")));
    QCOMPARE(gSondelSettings->ArchiveUserPass(), QStringLiteral("old-pass"));
    QCOMPARE(gSondelSettings->ArchiveUserId(), QStringLiteral("old"));  // nothing of the account stored
  }
};

QTEST_MAIN(TestLostEdits)
#include "tst_lostedits.moc"

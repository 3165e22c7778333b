// The receiver page, its summary and the transmitter pages against the
// logging engine stand-in: what the operator places, removes and sets on them
// reaches the engine.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/framereceiverview.h"
#include "desktop/ui/pages/frametxconfig.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTreeWidget>
#include <QtTest>

namespace {
const QString kRx8 = QStringLiteral("USB8-0417");
const QString kRx32 = QStringLiteral("USB32-2290");

// What typing does: new text and the edit signal the page listens to.
void Type(QLineEdit* edit, const QString& text) {
  // setText alone never emits textEdited, which Qt only sends for user edits, so it is emitted
  // here for the page to treat the change as typed.
  edit->setText(text);
  emit edit->textEdited(text);
}
}  // namespace

class TestReceiverPages : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  // StartEngine returns an error text, empty on success; alarm master is set before the window
  // opens so the window starts with it.
  void init() {
    const QString error = StartEngine();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    gSondelSettings->SetAlarmMaster(true);
    OpenWindow();
  }
  void cleanup() { TearDown(); }

  void receiverItemsOpenTheirPages() {
    TExplorerItem* item = nullptr;
    for (TExplorerItem* i : fWindow->findChildren<TExplorerItem*>())
      if (i->text() == kRx32) item = i;
    QVERIFY(item);
    item->click();
    auto* page = qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
    QVERIFY(page);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Receiver ") + kRx32);
    // 33 tabs: the summary at index 0 plus one tab per slot.
    QCOMPARE(page->SlotCount(), 32);
    QCOMPARE(page->pcSensors->count(), 33);
    QCOMPARE(page->pcSensors->currentIndex(), 0);
    TFrameReceiverView* summary = page->Summary();
    // Six transmitters listed, so 32 minus 6 gives the 26 channels the label reports.
    QCOMPARE(summary->lvReceiverView->topLevelItemCount(), 6);
    QCOMPARE(summary->lblAvailable->text(), QStringLiteral("26 transmitter channels available."));
    QVERIFY(summary->btnAddTransmitter->isEnabled());
    QTreeWidgetItem* first = summary->lvReceiverView->topLevelItem(0);
    QCOMPARE(first->text(1), QStringLiteral("Lab bench"));
    QCOMPARE(first->text(2), QStringLiteral("2201"));
    // Column 3 shows the type letters as a badge, so its text is empty and the letters are only in
    // the accessible text.
    QCOMPARE(first->text(3), QString());  // the badge carries the letters
    QCOMPARE(first->data(3, Qt::AccessibleTextRole).toString(), QStringLiteral("TH"));
    QVERIFY(first->text(4).contains(QStringLiteral("R.H.")));
    // Transmitter tabs are hidden and named after their transmitter.
    QVERIFY(!page->pcSensors->isTabVisible(1));
    QCOMPARE(page->pcSensors->tabText(1), QStringLiteral("Lab bench"));
    QCOMPARE(page->pcSensors->tabText(4), QStringLiteral("Unassigned"));
    // A double click on a row opens that transmitter's tab; the slot page shows its record.
    emit summary->lvReceiverView->itemDoubleClicked(summary->lvReceiverView->topLevelItem(4), 0);
    QCOMPARE(page->pcSensors->currentIndex(), 12);
    QVERIFY(page->pcSensors->isTabVisible(12));
    QVERIFY(!page->pcSensors->isTabVisible(1));
    TframeTxConfig* tx = page->TransmitterPage(12);
    QCOMPARE(tx->fldTxSerial->text(), QStringLiteral("2212"));
    QCOMPARE(tx->lblDeviceType->text(), QStringLiteral("Pressure Sensor"));
    QVERIFY(tx->lblTemperature->text().endsWith(QStringLiteral(" psi")));
    // An unknown serial goes to the first free slot.
    QVERIFY(page->SelectTransmitterBySerial(QStringLiteral("999")));
    QCOMPARE(page->pcSensors->currentIndex(), 4);
  }

  void newTransmitterAndRemovalReachTheEngine() {
    TframeReceiverSet* page = OpenReceiver(kRx8);
    TFrameReceiverView* summary = page->Summary();
    // Three transmitters on the 8-slot receiver, so 5 channels are free.
    QCOMPARE(summary->lvReceiverView->topLevelItemCount(), 3);
    QCOMPARE(summary->lblAvailable->text(), QStringLiteral("5 transmitter channels available."));

    // "New Transmitter": the engine puts it on the first free channel.
    SetInputQueryHook([](const QString& caption, const QString&, QString& value) {
      value = caption == QLatin1String("Enter Transmitter Serial Number") ? QStringLiteral("4711") : QString();
      return true;
    });
    summary->btnAddTransmitter->click();
    QCOMPARE(fEngine->SerialOn(kRx8, 2), 4711u);
    QCOMPARE(summary->lvReceiverView->topLevelItemCount(), 4);
    // Not a number, or cancelled: "Add failed", nothing sent.
    {
      TMessageDlgRecorder boxes;
      // A non-numeric answer and a cancelled prompt each show "Add failed" and send nothing, so
      // the row count stays at four.
      SetInputQueryHook([](const QString&, const QString&, QString& value) {
        value = QStringLiteral("12ab");
        return true;
      });
      summary->btnAddTransmitter->click();
      SetInputQueryHook([](const QString&, const QString&, QString&) { return false; });
      summary->btnAddTransmitter->click();
      QCOMPARE(boxes.Texts(), QStringList({QStringLiteral("Add failed"), QStringLiteral("Add failed")}));
    }
    QCOMPARE(summary->lvReceiverView->topLevelItemCount(), 4);

    // Placing a serial on a free slot's page puts it on that channel.
    page->Refresh(true);
    TframeTxConfig* slot7 = page->TransmitterPage(7);
    Type(slot7->fldTxSerial, QStringLiteral("5150"));
    Type(slot7->fldTxName, QStringLiteral("Dock door"));
    // Submitting puts serial 5150 on channel 7, selects that tab and adds a fifth summary row.
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(fEngine->SerialOn(kRx8, 7), 5150u);
    QCOMPARE(page->pcSensors->currentIndex(), 7);
    QCOMPARE(summary->lvReceiverView->topLevelItemCount(), 5);

    // Clearing the serial drops the transmitter and its summary row.
    TframeTxConfig* slot2 = page->TransmitterPage(2);
    QCOMPARE(slot2->fldTxSerial->text(), QStringLiteral("4711"));
    // An empty serial on submit removes the transmitter: the field then reads "0", the tab is
    // renamed Unassigned and the summary tab becomes current.
    Type(slot2->fldTxSerial, QString());
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(fEngine->SerialOn(kRx8, 2), 0u);
    QCOMPARE(page->pcSensors->currentIndex(), 0);
    QCOMPARE(summary->lvReceiverView->topLevelItemCount(), 4);
    for (int r = 0; r < 4; ++r) QVERIFY(summary->lvReceiverView->topLevelItem(r)->text(2) != QLatin1String("4711"));
    QCOMPARE(slot2->fldTxSerial->text(), QStringLiteral("0"));
    QCOMPARE(page->pcSensors->tabText(2), QStringLiteral("Unassigned"));
  }

  void limitsSetOnThePageRaiseAnEngineAlarm() {
    // Alarm interval set to 0 before the page opens.
    gSondelSettings->SetAlarmInterval(0);
    TframeReceiverSet* page = OpenReceiver(kRx8);
    TframeTxConfig* office = page->TransmitterPage(3);
    QCOMPARE(office->fldTxSerial->text(), QStringLiteral("1103"));
    QVERIFY(office->gbAlarmRH->isVisibleTo(office));
    QVERIFY(office->lblDisabledT->isVisibleTo(office));  // no range yet
    // Office air never reaches 60 degrees: below the range at once.
    Type(office->fldTempLow, QStringLiteral("60"));
    Type(office->fldTempHigh, QStringLiteral("80.5"));
    // Choice index 3 of the persistence box is stored as a sensor alarm interval of 10.
    office->cbxSensorAlarmPersists->setCurrentIndex(3);
    emit office->cbxSensorAlarmPersists->activated(3);
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->LowLimitTemp(1103), 60.0);
    QCOMPARE(gSondelSettings->HighLimitTemp(1103), 80.5);
    QCOMPARE(gSondelSettings->SensorAlarmInterval(1103), 10);
    // The engine's alarm report is polled for up to a minute until it names transmitter 1103, then
    // must say it is below 60.0.
    QTRY_VERIFY_WITH_TIMEOUT(AlarmReport().contains(QStringLiteral("1103")), 60000);
    QVERIFY(AlarmReport().contains(QStringLiteral("below 60.0")));
    // The page now shows the reading against the range, in alarm colours.
    page->Refresh(true);
    QVERIFY(office->pbRangeT->isVisibleTo(office));
    QVERIFY(!office->lblDisabledT->isVisibleTo(office));
    QVERIFY(office->pbRangeT->format().endsWith(QStringLiteral(" \u00b0F")) ||
            office->pbRangeT->format().endsWith(QStringLiteral(" \u00b0C")));
    QCOMPARE(office->pbRangeT->palette().color(QPalette::Highlight), QColor(0xd0, 0x30, 0x30));
  }

  // Typed edits on slot 1 (serial 1101) must survive the periodic Refresh(false) and keep the page
  // marked changed until submitted.
  void editsSurviveTheRefreshUntilSaved() {
    TframeReceiverSet* page = OpenReceiver(kRx8);
    TframeTxConfig* cold = page->TransmitterPage(1);
    Type(cold->fldTxName, QStringLiteral("Cold room 2"));
    Type(cold->fldTempHigh, QStringLiteral("8"));
    // The window's periodic refresh of the current page, twice.
    page->Refresh(false);
    page->Refresh(false);
    QCOMPARE(cold->fldTxName->text(), QStringLiteral("Cold room 2"));
    QCOMPARE(cold->fldTempHigh->text(), QStringLiteral("8"));
    QVERIFY(cold->Changed());
    fWindow->miSubmitChanges->trigger();
    // Submitting clears the changed mark and stores the new high limit.
    QVERIFY(!cold->Changed());
    QCOMPARE(gSondelSettings->HighLimitTemp(1101), 8.0);
    QCOMPARE(cold->fldTempHigh->text(), QStringLiteral("8"));
  }

  void contactsCopyAndSaveWithTheirSeparator() {
    // The system list uses ';' and sensor 2201's list uses ','; each copy is saved with the
    // separator its source had.
    gSondelSettings->SetAlarmAddresses(QStringLiteral("a@x.org;b@x.org"));
    gSondelSettings->SetSensorAlarmContacts(2201, QStringLiteral("c@x.org,d@x.org"));
    TframeReceiverSet* page = OpenReceiver(kRx8);
    TframeTxConfig* cold = page->TransmitterPage(1);
    QStringList menu;
    for (QAction* a : cold->pmCopyFrom->actions()) menu << a->text();
    QCOMPARE(menu.first(), QStringLiteral("System Contact List"));
    // Index 0 is the system contact list; its two addresses fill the list box.
    cold->CopyFrom(0);
    QCOMPARE(cold->lbAlarmAddresses->count(), 2);
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->SensorAlarmContacts(1101), QStringLiteral("a@x.org;b@x.org"));
    cold->CopyFrom(2201);
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->SensorAlarmContacts(1101), QStringLiteral("c@x.org,d@x.org"));
    // An empty source changes nothing.
    cold->CopyFrom(9999);
    QVERIFY(!cold->Changed());
  }

  void summaryColumnsFromTheSetting() {
    // "30,,90": column 0 is 30 wide, column 1 has no stored width and keeps its default of at
    // least 75 widened to its contents, column 2 is 90.
    gSondelSettings->SetSummaryColumns(QStringLiteral("30,,90"));
    TframeReceiverSet* page = OpenReceiver(kRx8);
    QTreeWidget* list = page->Summary()->lvReceiverView;
    const auto fits = [view = static_cast<QAbstractItemView*>(list)](int column) {
      return view->sizeHintForColumn(column);
    };
    QCOMPARE(list->columnWidth(0), 30);
    // An empty part keeps the default, widened to the names; a stored width stays.
    QVERIFY(list->columnWidth(1) >= 75);
    QVERIFY(list->columnWidth(1) >= fits(1));
    QCOMPARE(list->columnWidth(2), 90);
    QVERIFY(list->columnWidth(4) >= fits(4));
    // CanHide writes the widths back as eight comma-separated parts; the empty part stays empty.
    page->Summary()->CanHide();
    QStringList stored = gSondelSettings->SummaryColumns().split(QLatin1Char(','));
    QCOMPARE(stored.size(), 8);
    QCOMPARE(stored.mid(0, 3), (QStringList{"30", "", "90"}));
    // A column the user sizes keeps that width from then on.
    list->header()->resizeSection(1, 44);
    page->Summary()->Refresh(false);
    QCOMPARE(list->columnWidth(1), 44);
    page->Summary()->CanHide();
    stored = gSondelSettings->SummaryColumns().split(QLatin1Char(','));
    QCOMPARE(stored.value(1), QStringLiteral("44"));
  }

  // Rows for a 0 to 10 range on a bar from -30 to 130: value 5 expects position 50 in green, 8.5
  // gives 85 in yellow, 11 gives 110 in red, and 40 or -9, off the bar either way, both give 130
  // in red.
  void rangeBar_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::addColumn<QColor>("colour");
    const QColor red(0xd0, 0x30, 0x30), yellow(0xe0, 0xc0, 0x20), green(0x30, 0xa0, 0x40);
    QTest::newRow("middle") << 0.0 << 10.0 << 5.0 << -30 << 130 << 50 << green;
    QTest::newRow("near the top") << 0.0 << 10.0 << 8.5 << -30 << 130 << 85 << yellow;
    QTest::newRow("above the range") << 0.0 << 10.0 << 11.0 << -30 << 130 << 110 << red;
    QTest::newRow("off the bar") << 0.0 << 10.0 << 40.0 << -30 << 130 << 130 << red;
    QTest::newRow("below the bar") << 0.0 << 10.0 << -9.0 << -30 << 130 << 130 << red;
  }
  void rangeBar() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, value);
    const TRangeBar bar = RangeBar(low, high, value, QStringLiteral(" V"));
    QTEST(bar.Min, "min");
    QTEST(bar.Max, "max");
    QTEST(bar.Value, "position");
    QTEST(bar.Colour, "colour");
    // The caption is the value formatted with up to 15 significant digits followed by the unit.
    QCOMPARE(bar.Caption, QString::number(value, 'g', 15) + QStringLiteral(" V"));
  }

 private:
  // Clicks each explorer item with that text and returns the current page, or null if it is not a
  // receiver set page.
  TframeReceiverSet* OpenReceiver(const QString& name) {
    for (TExplorerItem* i : fWindow->findChildren<TExplorerItem*>())
      if (i->text() == name) i->click();
    return qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
  }
  // Fetches the alarm report through the shared TCP client and joins its lines with newlines, so
  // tests can search it as one text.
  static QString AlarmReport() {
    QStringList lines;
    gTcpClient->GetAlarmReport(lines);
    return lines.join(QLatin1Char('\n'));
  }
};

QTEST_MAIN(TestReceiverPages)
#include "tst_receiverpages.moc"

// Picking with the mouse: the page a new transmitter's summary row opens
// holds its record at once, and a receiver clicked in the data selector
// readies "View Data". A press makes a row current before it is selected.
#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/pages/framedataview.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/framereceiverview.h"
#include "desktop/ui/pages/frametxconfig.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

class TestMouseSelection : public TWindowOnEngineTest {
  Q_OBJECT
 private slots:
  void init() {
    // Two days of history: yesterday has files for both receivers.
    QString config = TEngineUnderTest::DefaultConfig();
    config.replace(QStringLiteral("history_days 0"), QStringLiteral("history_days 2"));
    const QString error = StartEngine(config);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    OpenWindow();
  }
  void cleanup() { TearDown(); }

  void newRowOpensAPageWithItsRecord() {
    for (TExplorerItem* i : fWindow->findChildren<TExplorerItem*>())
      if (i->text() == QLatin1String("USB8-0417")) i->click();
    auto* page = qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
    QVERIFY(page);
    TFrameReceiverView* summary = page->Summary();
    SetInputQueryHook([](const QString&, const QString&, QString& value) {
      value = QStringLiteral("4711");
      return true;
    });
    summary->btnAddTransmitter->click();
    QCOMPARE(fEngine->SerialOn(QStringLiteral("USB8-0417"), 2), 4711u);
    QTreeWidgetItem* row = nullptr;
    for (int r = 0; r < summary->lvReceiverView->topLevelItemCount(); ++r)
      if (summary->lvReceiverView->topLevelItem(r)->text(2) == QLatin1String("4711"))
        row = summary->lvReceiverView->topLevelItem(r);
    QVERIFY(row);
    emit summary->lvReceiverView->itemDoubleClicked(row, 0);
    QCOMPARE(page->pcSensors->currentIndex(), 2);
    TframeTxConfig* tx = page->TransmitterPage(2);
    QCOMPARE(tx->fldTxSerial->text(), QStringLiteral("4711"));
    // Limits entered there belong to the new serial, not to "no transmitter".
    tx->fldTempLow->setText(QStringLiteral("2"));
    emit tx->fldTempLow->textEdited(QStringLiteral("2"));
    tx->fldTempHigh->setText(QStringLiteral("8"));
    emit tx->fldTempHigh->textEdited(QStringLiteral("8"));
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(gSondelSettings->LowLimitTemp(4711), 2.0);
    QCOMPARE(gSondelSettings->HighLimitTemp(4711), 8.0);
    QCOMPARE(fEngine->SerialOn(QStringLiteral("USB8-0417"), 2), 4711u);
  }

  void clickedReceiverReadiesViewData() {
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow));
    fWindow->actViewDataLocal->trigger();
    auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QCOMPARE(page->lbReceivers->count(), 2);  // two: none is picked for the operator
    QVERIFY(!page->btnViewData->isEnabled());
    QListWidget* list = page->lbReceivers;
    QListWidgetItem* item = list->findItems(QStringLiteral("USB8-0417"), Qt::MatchExactly).value(0);
    QVERIFY(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCOMPARE(page->SelectedReceiver(), QStringLiteral("USB8-0417"));
    QVERIFY(page->btnViewData->isEnabled());
    QVERIFY(page->lblDataRangeExplanation->text().contains(QStringLiteral(" from remote receiver USB8-0417")));
  }
};

QTEST_MAIN(TestMouseSelection)
#include "tst_mouseselection.moc"

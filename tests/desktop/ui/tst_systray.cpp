// The tray controller against a scripted logging service: states by version,
// connection commands and the server history, logging commands, quitting.
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmnetparams.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/remoteserverlistmenu.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {
// No logging service listens there (the scripted one is on 127.0.0.1 only).
const QString kDeadAddress = QStringLiteral("127.0.0.2");

// The first two actions of the server menu are fixed (the first is miNewRemoteServer), so only the
// history entries after them are returned.
QStringList MenuEntries(QMenu* menu) {
  QStringList entries;
  const auto actions = menu->actions();
  for (int i = 2; i < actions.size(); ++i) entries << actions[i]->text();
  return entries;
}
}  // namespace

class TestSysTray : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    fTray = std::make_unique<TfrmSysTray>(nullptr, false);
  }
  void cleanup() {
    fTray.reset();
    fEnv.reset();
    // The dialog hook is static, so it is cleared here to let later tests run the real dialog.
    TfrmNetParams::SetExecuteHook({});
  }

  // Each row maps a VERSION reply to a tray state, icon and tooltip. Build 1453 and any later
  // version count as current (state 1). Build 1452 is out of date (state 2). A reply without four
  // numeric parts, or no reply at all, counts as not connected (state 3, icon 0).
  void stateFollowsTheVersion_data() {
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("tip");
    const QString head = QStringLiteral("KVX - Connected to: 127.0.0.1\n");
    QTest::newRow("build 1453") << QStringList{"4.1.0.1453", "200 Ok"} << 1 << 1
                                << head + QStringLiteral("Server version: 4.1.0.1453");
    QTest::newRow("build 1452") << QStringList{"4.1.0.1452", "200 Ok"} << 2 << 2
                                << head + QStringLiteral("Server version: Out of date.");
    QTest::newRow("later build") << QStringList{"5.0.2.20001", "200 Ok"} << 1 << 1
                                 << head + QStringLiteral("Server version: 5.0.2.20001");
    QTest::newRow("three parts") << QStringList{"4.1.1453", "200 Ok"} << 3 << 0
                                 << QStringLiteral("KVX - Not Connected!");
    QTest::newRow("five parts") << QStringList{"4.1.0.1.1453", "200 Ok"} << 3 << 0
                                << QStringLiteral("KVX - Not Connected!");
    QTest::newRow("not numbers") << QStringList{"a.b.c.d", "200 Ok"} << 3 << 0
                                 << QStringLiteral("KVX - Not Connected!");
    QTest::newRow("no answer") << QStringList{} << 3 << 0 << QStringLiteral("KVX - Not Connected!");
  }
  void stateFollowsTheVersion() {
    QFETCH(QStringList, reply);
    QFETCH(int, state);
    QFETCH(int, icon);
    QFETCH(QString, tip);
    fEnv->Service.SetReply(QStringLiteral("VERSION "), reply);
    fTray->UpdateServiceStatus(QStringLiteral("127.0.0.1"));
    QCOMPARE(fTray->State(), state);
    QCOMPARE(fTray->IconIndex(), icon);
    QCOMPARE(fTray->ToolTip(), tip);
    // The three logging commands are enabled in every state except not connected. Opening the
    // desktop stays enabled in all states.
    QCOMPARE(fTray->miDatalogStart->isEnabled(), state != 3);
    QCOMPARE(fTray->miDatalogStop->isEnabled(), state != 3);
    QCOMPARE(fTray->miDatalogStatus->isEnabled(), state != 3);
    QVERIFY(fTray->miOpenDesktop->isEnabled());
    // This checks that a VERSION request actually reached the service, so the state comes from its
    // reply.
    QVERIFY(fEnv->Service.Received().contains(QStringLiteral("VERSION ")));
  }

  // With nothing listening, the connection fails and the tray shows not connected.
  void unreachableServiceIsNotConnected() {
    fTray->UpdateServiceStatus(kDeadAddress);
    QCOMPARE(fTray->State(), 3);
    QCOMPARE(fTray->ToolTip(), QStringLiteral("KVX - Not Connected!"));
  }

  // Answering No keeps the previous service address, yet the failed address is still added to the
  // history and to the menu.
  void declinedRetryStillEntersTheHistory() {
    TMessageDlgRecorder boxes;
    boxes.Answer(QMessageBox::No);
    fTray->RemoteServerItemClick(kDeadAddress);
    QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Failed to connect to 127.0.0.2\r\nTry another address?")});
    QCOMPARE(boxes.Calls[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(gSondelSettings->ServiceIP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(ServerHistory(), QStringList{kDeadAddress});
    QCOMPARE(MenuEntries(fTray->miConnectRemoteHost), QStringList{kDeadAddress});
  }

  // Answering Yes shows the server menu again after each of the two failed attempts, and the
  // address is kept out of the history.
  void retryAnotherAddressLeavesTheHistory() {
    TMessageDlgRecorder boxes;
    boxes.Answer(QMessageBox::Yes);
    QSignalSpy shown(fTray.get(), &TfrmSysTray::RemoteServerMenuShown);
    QVERIFY(!fTray->ConnectTo(kDeadAddress));
    fTray->RemoteServerItemClick(kDeadAddress);
    QCOMPARE(shown.count(), 2);
    QCOMPARE(ServerHistory(), QStringList{});
  }

  // A reachable address that answers with a current version replaces the stored service address
  // and sets state 1.
  void reachableAddressBecomesTheService() {
    fEnv->Service.SetReply(QStringLiteral("VERSION "), {QStringLiteral("4.1.0.1460"), QStringLiteral("200 Ok")});
    gSondelSettings->SetServiceIP(QStringLiteral("localhost"));
    QVERIFY(fTray->ConnectTo(QStringLiteral("127.0.0.1")));
    QCOMPARE(gSondelSettings->ServiceIP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(fTray->State(), 1);
  }

  // After the two calls, the history lists the later address first.
  void historyEntryRebuildsItsOwnMenu() {
    TMessageDlgRecorder boxes;
    fEnv->Service.SetReply(QStringLiteral("VERSION "), {QStringLiteral("4.1.0.1453"), QStringLiteral("200 Ok")});
    gSondelSettings->ManageRemoveServerList(QStringLiteral("10.9.8.7"));
    gSondelSettings->ManageRemoveServerList(QStringLiteral("127.0.0.1"));
    gSondelSettings->SetServiceIP(QStringLiteral("localhost"));
    fTray->RebuildServerHistory();
    QCOMPARE(MenuEntries(fTray->miConnectRemoteHost), (QStringList{"127.0.0.1", "10.9.8.7"}));
    // The clicked entry is replaced while its click runs.
    fTray->miConnectRemoteHost->actions().at(2)->trigger();
    // Deferred deletes are flushed, so any replaced action is destroyed before the menu is
    // inspected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(gSondelSettings->ServiceIP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(MenuEntries(fTray->miConnectRemoteHost), (QStringList{"127.0.0.1", "10.9.8.7"}));
    QCOMPARE(fTray->miConnectRemoteHost->actions().at(0), fTray->miNewRemoteServer);
    // The menu holds the two fixed actions plus the two history entries.
    QCOMPARE(fTray->miConnectRemoteHost->actions().size(), 4);
    QVERIFY(boxes.Calls.isEmpty());
  }

  // The field's input mask pads each number to three places, and Address must return the typed
  // address without those blanks.
  void newServerTakesTheTypedAddress() {
    // The mask pads each number to three places; the blanks go.
    TfrmNetParams dialog;
    dialog.fldIPAddress->setFocus();
    dialog.fldIPAddress->setCursorPosition(0);
    QTest::keyClicks(dialog.fldIPAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog.Address(), QStringLiteral("127.0.0.1"));

    fEnv->Service.SetReply(QStringLiteral("VERSION "), {QStringLiteral("4.1.0.1453"), QStringLiteral("200 Ok")});
    // The hook replaces running the dialog: it fills in the address and reports acceptance.
    TfrmNetParams::SetExecuteHook([](QString& address) {
      address = QStringLiteral("127.0.0.1");
      return true;
    });
    fTray->NewRemoteServer();
    QCOMPARE(ServerHistory(), QStringList{QStringLiteral("127.0.0.1")});
    // Cancel only checks the stored address again.
    TfrmNetParams::SetExecuteHook([](QString&) { return false; });
    // A cancelled dialog causes exactly one new VERSION request and leaves the history unchanged.
    const int versionRequests = fEnv->Service.Received().count(QStringLiteral("VERSION "));
    fTray->NewRemoteServer();
    QCOMPARE(fEnv->Service.Received().count(QStringLiteral("VERSION ")), versionRequests + 1);
    QCOMPARE(ServerHistory(), QStringList{QStringLiteral("127.0.0.1")});
  }

  // The service has no VERSION reply here, so connecting fails. The offer of a remote server is
  // declined, which leaves the tray not connected.
  void failedLocalConnectOffersARemoteOne() {
    TMessageDlgRecorder boxes;
    boxes.Answer(QMessageBox::No);
    fTray->ConnectLocal();  // the scripted service does not answer VERSION
    QCOMPARE(boxes.Texts(),
             QStringList{QStringLiteral("Failed to connect to a local server.\r\nTry a remote server?")});
    QCOMPARE(fTray->State(), 3);
  }

  // Scripted replies are set for each command, so the test can check what was sent and how the
  // status reply is shown.
  void loggingCommandsReachTheService() {
    TMessageDlgRecorder boxes;
    fEnv->Service.SetReply(QStringLiteral("VERSION "), {QStringLiteral("4.1.0.1453"), QStringLiteral("200 Ok")});
    fEnv->Service.SetReply(QStringLiteral("UP "), {QStringLiteral("200 Ok"), QStringLiteral("ALLSTOP")});
    fEnv->Service.SetReply(QStringLiteral("DOWN "), {QStringLiteral("200 Ok"), QStringLiteral("STARTED")});
    fEnv->Service.SetReply(QStringLiteral("STATUS "),
                           {QStringLiteral("OK"), QStringLiteral("Logging: running"), QStringLiteral("Receivers: 2"),
                            QStringLiteral("END"), QStringLiteral("200 Ok")});
    // The tray connects first so that the logging commands are enabled.
    fTray->UpdateServiceStatus(QStringLiteral("127.0.0.1"));
    fTray->DatalogStart();
    fTray->DatalogStop();
    fTray->DatalogStatus();
    const QStringList received = fEnv->Service.Received();
    QVERIFY(received.contains(QStringLiteral("UP ")));
    QVERIFY(received.contains(QStringLiteral("DOWN ")));
    // Only STATUS opens a box. Its lines between OK and END are joined with CRLF into one
    // information message.
    QCOMPARE(boxes.Texts(), QStringList{QStringLiteral("Logging: running\r\nReceivers: 2")});
    QCOMPARE(boxes.Calls[0].Type, mtInformation);

    // An ERR status gives a fixed message with a help context and a Help button.
    fEnv->Service.SetReply(QStringLiteral("STATUS "), {QStringLiteral("ERR"), QStringLiteral("200 Ok")});
    fTray->DatalogStatus();
    QCOMPARE(boxes.Calls.last().Text, QStringLiteral("Logger service not available?"));
    QCOMPARE(boxes.Calls.last().HelpContext, 386);
    QVERIFY(boxes.Calls.last().Buttons & QMessageBox::Help);
  }

  // While not connected, start and stop must send nothing to the service.
  void loggingCommandsAreOffWhileNotConnected() {
    fTray->UpdateServiceStatus(kDeadAddress);
    fTray->DatalogStart();
    fTray->DatalogStop();
    QVERIFY(!fEnv->Service.Received().contains(QStringLiteral("UP ")));
    QVERIFY(!fEnv->Service.Received().contains(QStringLiteral("DOWN ")));
  }

  // A second OpenDesktop reuses the same window. Quit destroys it before returning, emits Closed
  // once and switches to the closing icon.
  void desktopOpensOnceAndQuitWindsDown() {
    fTray->OpenDesktop();
    QPointer<TfrmConfiguration> desktop = fTray->Desktop();
    QVERIFY(desktop);
    fTray->OpenDesktop();
    QCOMPARE(fTray->Desktop(), desktop.data());
    QSignalSpy closed(fTray.get(), &TfrmSysTray::Closed);
    fTray->Quit();
    // The window's exchanges have all ended: nothing is left to wait for.
    QVERIFY(desktop.isNull());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(fTray->IconIndex(), int(TfrmSysTray::icoClosing));
  }

  // Closing the standalone window asks first. Answering No keeps the window open; Yes closes the
  // tray and destroys the window.
  void windowWithoutTrayAsksBeforeQuitting() {
    // No notification area: the window carries the tray commands and closing it quits.
    fTray->OpenDesktop();
    QPointer<TfrmConfiguration> desktop = fTray->Desktop();
    QVERIFY(desktop->Standalone());
    QVERIFY(desktop->findChild<QMenu*>(QStringLiteral("DataLog1")));
    TMessageDlgRecorder boxes;
    boxes.Answer(QMessageBox::No);
    desktop->close();
    QCoreApplication::processEvents();
    QVERIFY(desktop);
    QCOMPARE(boxes.Calls.size(), 1);
    QCOMPARE(boxes.Calls[0].Type, mtConfirmation);
    QSignalSpy closed(fTray.get(), &TfrmSysTray::Closed);
    boxes.Answer(QMessageBox::Yes);
    desktop->close();
    QVERIFY(closed.wait(20000));
    QVERIFY(desktop.isNull());
  }

 private:
  // The members are destroyed in reverse order, so the tray goes before the environment, the same
  // order cleanup uses.
  std::unique_ptr<TUiTestEnvironment> fEnv;
  std::unique_ptr<TfrmSysTray> fTray;
};

QTEST_MAIN(TestSysTray)
#include "tst_systray.moc"

// The report pages against a scripted logging service, the receiver list page,
// the network receiver dialog and the help pages.
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/framebase.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/helpsystem.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/nodecasereceiveradd.h"
#include "desktop/ui/pages/framealarmconfigtest.h"
#include "desktop/ui/pages/framealarmhistoryview.h"
#include "desktop/ui/pages/framealarmview.h"
#include "desktop/ui/pages/framereceiver.h"
#include "desktop/ui/pages/framestatusview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestPages : public QObject {
  Q_OBJECT
 private slots:
  // A fresh environment and window before each test, so scripted replies and settings never carry
  // over.
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    fWindow = new TfrmConfiguration(nullptr);
  }
  void cleanup() {
    delete fWindow.data();
    fEnv.reset();
  }

  // The STATUS reply is OK, report lines, END and a status line; only the lines between OK and END
  // are shown, joined with newlines.
  void statusViewShowsTheReport() {
    fEnv->Service.SetReply(QStringLiteral("STATUS "),
                           {QStringLiteral("OK"), QStringLiteral("Logging: running"),
                            QStringLiteral("Last scan: 10:42"), QStringLiteral("END"), QStringLiteral("200 Ok")});
    fWindow->actLogStatus->trigger();
    auto* page = qobject_cast<TframeStatusView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Data Logging Status"));
    QCOMPARE(page->memStatus->toPlainText(), QStringLiteral("Logging: running\nLast scan: 10:42"));
    QVERIFY(page->memStatus->isReadOnly());

    // Refused report, then no service at all: the failure lines, never the old report;
    // a service that does not answer is told as such.
    fEnv->Service.SetReply(QStringLiteral("STATUS "), {QStringLiteral("BUSY"), QStringLiteral("200 Ok")});
    // BUSY in place of OK counts as a refused report and the old report text is dropped.
    page->Refresh(false);
    QCOMPARE(page->memStatus->toPlainText(), QStringLiteral("No report!\n\nCheck service status."));
    fEnv->Service.SetReply(QStringLiteral("STATUS "),
                           {QStringLiteral("OK"), QStringLiteral("x"), QStringLiteral("END")});
    page->Refresh(false);
    // With the reply cleared and an address where nothing listens, the page shows the
    // no-connection text naming that address.
    fEnv->Service.ClearReply(QStringLiteral("STATUS "));
    gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.2"));
    page->Refresh(false);
    QCOMPARE(page->memStatus->toPlainText(),
             QStringLiteral("Logging: no connection\n\nThe logging service at 127.0.0.2 does not answer."));
  }

  void alarmViewShowsTheReportAndItsCaption() {
    // For ALARM the report lines come before the status line, and only the report lines are shown.
    fEnv->Service.SetReply(QStringLiteral("ALARM "),
                           {QStringLiteral("Tx 1021 high temperature"), QStringLiteral("201 Ok")});
    fWindow->actAlarmStatus->trigger();
    auto* page = qobject_cast<TframeAlarmView*>(fWindow->CurrentPage());
    QVERIFY(page);
    QCOMPARE(page->memAlarmStatus->toPlainText(), QStringLiteral("Tx 1021 high temperature"));
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Alarm Status"));
    // Unreachable, refreshed twice: the failure lines once, not piled up.
    gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.2"));
    // Two failed refreshes leave the failure text once: each refresh replaces the text, not
    // appends to it.
    page->Refresh(false);
    page->Refresh(false);
    QCOMPARE(page->memAlarmStatus->toPlainText(),
             QStringLiteral("Logging: no connection\n\nThe logging service at 127.0.0.2 does not answer."));
  }

  void configurationCheckKeepsItsTextAndCopies() {
    // Here the status line is shown with the check results.
    fEnv->Service.SetReply(QStringLiteral("CONF_TEST "), {QStringLiteral("Data path: PASS"),
                                                          QStringLiteral("Mail host: FAIL"), QStringLiteral("293 OK")});
    fWindow->miConfigCheck->trigger();
    auto* page = qobject_cast<TframeAlarmConfigTest*>(fWindow->CurrentPage());
    QVERIFY(page);
    QCOMPARE(fWindow->CaptionText(), QStringLiteral("Configuration Check"));
    const QString check = QStringLiteral("Data path: PASS\nMail host: FAIL\n293 OK");
    QCOMPARE(page->memConfigTest->toPlainText(), check);
    gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.2"));
    // A refresh against an unreachable service keeps the last check text instead of clearing it.
    page->Refresh(false);
    QCOMPARE(page->memConfigTest->toPlainText(), check);
    page->btnCopyToClipboard->click();
    QString copied = QApplication::clipboard()->text();
    // Copied text may hold Unicode paragraph separators in place of line breaks, so they are
    // turned into newlines before comparing.
    copied.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QCOMPARE(copied, check);
  }

  // Each row gives a page class, its page number and the caption both the page and the window must
  // show.
  void simplePagesCaptions_data() {
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    QTest::newRow("history") << "TframeAlarmHistoryView" << int(pnAlarmHistory) << "Alarm History";
    QTest::newRow("receiver list") << "TframeReceiver" << int(pnReceiverList) << "Receiver List Configuration";
  }
  void simplePagesCaptions() {
    QFETCH(QString, pageClass);
    QFETCH(int, number);
    QFETCH(QString, caption);
    TframeBase* page = fWindow->ShowFrame(pageClass, number, QString(), true);
    QVERIFY(page);
    QCOMPARE(page->GetCaption(), caption);
    QCOMPARE(fWindow->CaptionText(), caption);
    // These pages have nothing to save, so SubmitChanges returns false.
    QVERIFY(!page->SubmitChanges());
  }

  void alarmHistoryIsEditable() {
    // The template form of ShowFrame takes the page type in place of a class name string.
    auto* page = fWindow->ShowFrame<TframeAlarmHistoryView>(pnAlarmHistory, QString(), true);
    QVERIFY(page);
    QVERIFY(!page->memAlarmHistory->isReadOnly());
    QVERIFY(page->memAlarmHistory->toPlainText().isEmpty());
  }

  // Accepting the dialog stores the serial number in the web receivers list.
  void nodecaseReceiverIsRecorded() {
    TNodecaseReceiverAdd dialog;
    dialog.fldSerialNumber->setText(QStringLiteral("NC-4410"));
    dialog.fldWebAddress->setText(QStringLiteral("http://192.168.7.20"));
    dialog.accept();
    QStringList receivers;
    gSondelSettings->GetReceiversWeb(receivers);
    QCOMPARE(receivers, QStringList{QStringLiteral("NC-4410")});
    // An existing entry stays; an entry without a serial number is not made.
    TNodecaseReceiverAdd again;
    // Differs from the stored serial only in letter case and still adds no entry, so the
    // existing-entry match ignores case.
    again.fldSerialNumber->setText(QStringLiteral("nc-4410"));
    again.fldWebAddress->setText(QStringLiteral("http://10.0.0.1"));
    again.accept();
    TNodecaseReceiverAdd blank;
    blank.fldWebAddress->setText(QStringLiteral("http://10.0.0.2"));
    blank.accept();
    gSondelSettings->GetReceiversWeb(receivers);
    QCOMPARE(receivers, QStringList{QStringLiteral("NC-4410")});
  }

  // Help context numbers and the page each opens; an unknown number such as 999 falls back to
  // welcome.html.
  void helpContextsOpenTheirPages_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("page");
    QTest::newRow("welcome") << 101 << "welcome.html";
    QTest::newRow("contents") << 102 << "main.html";
    QTest::newRow("service trouble") << 386 << "dltrouble.html";
    QTest::newRow("no files") << 620 << "datanetwork.html";
    QTest::newRow("lost connection") << 621 << "networkconnect.html";
    QTest::newRow("old format") << 682 << "oldformat.html";
    QTest::newRow("no page: default") << 999 << "welcome.html";
  }
  void helpContextsOpenTheirPages() {
    QFETCH(int, context);
    QFETCH(QString, page);
    // Each data row runs with a new environment, so the help pages are copied again, and windows
    // are closed so none carries into the next row.
    InstallHelpPages();
    auto* window = qobject_cast<THelpWindow*>(ShowHelpContext(context));
    QVERIFY(window);
    QCOMPARE(window->CurrentPage(), page);
    CloseHelpWindows();
  }

  void helpButtonOfABoxOpensItsPage() {
    InstallHelpPages();
    // Press Help on the real box, then OK once the page is up.
    QPointer<THelpWindow> help;
    bool ownedByBox = false;
    QTimer driver;
    // MessageDlg below runs a modal loop; this timer fires inside it every 50 ms and drives the
    // real box from there.
    connect(&driver, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      // The help window is found by scanning all widgets.
      for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = qobject_cast<THelpWindow*>(widget)) help = window;
      if (!help) {
        // First tick with the box up: press Help; later ticks still find the box open, so pressing
        // Help does not close it.
        box->button(QMessageBox::Help)->click();
        return;
      }
      // While the box is up the help window belongs to it, so the box does not lock it out.
      ownedByBox = help->isVisible() && help->parentWidget() == box;
      // With the help page up and its parent checked, OK closes the box and ends the modal loop.
      box->button(QMessageBox::Ok)->click();
    });
    driver.start(50);
    // An empty hook makes MessageDlg show a real box; the previous hook is returned and put back
    // right after.
    const TMessageDlgHook answering = SetMessageDlgHook({});  // the real box this time
    const auto answer =
        MessageDlg(QStringLiteral("Failed to connect to server"), mtError, QMessageBox::Ok | QMessageBox::Help, 621);
    SetMessageDlgHook(answering);
    driver.stop();
    QCOMPARE(answer, QMessageBox::Ok);
    QVERIFY(help);
    QVERIFY(ownedByBox);
    QCOMPARE(help->CurrentPage(), QStringLiteral("networkconnect.html"));
    QVERIFY(help->isVisible());
    // Once the box is gone the help window has no parent, so it was not destroyed with the box.
    QCOMPARE(help->parentWidget(), nullptr);  // outlives the box
    CloseHelpWindows();
  }

 private:
  // Copies the html files from the help folder under SONDEL_SOURCE_DIR into the test program
  // folder's help folder; QFile::copy does not overwrite a file already there.
  void InstallHelpPages() {
    // The program folder holds the help pages as the build lays them out.
    const QDir source(qEnvironmentVariable("SONDEL_SOURCE_DIR") + QStringLiteral("/help"));
    QDir(fEnv->AppDir()).mkpath(QStringLiteral("help"));
    for (const QString& file : source.entryList({QStringLiteral("*.html")}, QDir::Files))
      QFile::copy(source.filePath(file), fEnv->AppDir() + QStringLiteral("/help/") + file);
  }

  std::unique_ptr<TUiTestEnvironment> fEnv;
  QPointer<TfrmConfiguration> fWindow;
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"

// Help requests of the program, handled by the tray form: F1 opens the
// welcome topic, Shift+F1 the main topic, wherever the key is pressed.
#include "tests/desktop/ui/uitestsupport.h"

#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/helpsystem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

class TestTrayHelp : public QObject {
  Q_OBJECT
 private slots:
  // Each row pairs the modifiers sent with F1 and the help page expected to be showing.
  void helpRequests_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("page");
    QTest::newRow("context request") << int(Qt::NoModifier) << QStringLiteral("welcome.html");
    QTest::newRow("pop-up context request") << int(Qt::ShiftModifier) << QStringLiteral("main.html");
  }
  void helpRequests() {
    QFETCH(int, modifiers);
    TUiTestEnvironment env;
    // The help pages are copied from the source tree into the program's folder, so the help window
    // has topics to load.
    const QDir source(qEnvironmentVariable("SONDEL_SOURCE_DIR") + QStringLiteral("/help"));
    QDir(env.AppDir()).mkpath(QStringLiteral("help"));
    for (const QString& file : source.entryList({QStringLiteral("*.html")}, QDir::Files))
      QFile::copy(source.filePath(file), env.AppDir() + QStringLiteral("/help/") + file);
    TfrmSysTray tray(nullptr, false);
    tray.Start();
    // The key goes to an unrelated editor, not to the tray, which shows that help is handled for
    // the whole application.
    QLineEdit somewhere;
    somewhere.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(&somewhere, &press);
    QVERIFY(press.isAccepted());
    THelpWindow* help = nullptr;
    // The help window is found among the top-level widgets; if several match, the last one wins.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* h = qobject_cast<THelpWindow*>(w)) help = h;
    QVERIFY(help);
    QTEST(help->CurrentPage(), "page");
    // Other keys go their way.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&somewhere, &other);
    // The letter still reaches the editor, so F1 handling does not swallow every key press.
    QCOMPARE(somewhere.text(), QStringLiteral("a"));
    // The window is closed so that the next data row's search cannot find this row's help window.
    CloseHelpWindows();
  }
};

QTEST_MAIN(TestTrayHelp)
#include "tst_trayhelp.moc"

// The desktop window itself: its title is the caption alone (nothing appended
// by the window system), and "Export To CSV" has no image beside its neighbours.
#include "tests/desktop/ui/uitestsupport.h"

#include "desktop/ui/frameclasses.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/programidentity.h"

#include <QAction>
#include <QtTest>

class TestDesktopWindow : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    RegisterDesktopPages();
  }
  void cleanup() { fEnv.reset(); }

  void titleIsTheCaptionAlone() {
    SetProgramIdentity(QStringLiteral("1.0"));
    // The window system appends a display name to every title that does not end with it.
    QVERIFY(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
    TfrmConfiguration window(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.windowTitle().startsWith(kProgramCaption));
    QVERIFY(!window.windowTitle().contains(QStringLiteral(" — ")));
    QCOMPARE(window.windowHandle()->title(), window.windowTitle());
  }

  void exportToCsvHasNoImage() {
    TfrmConfiguration window(nullptr);
    QVERIFY(window.actExportToCSV->icon().isNull());
    QVERIFY(!window.actExportToExcel->icon().isNull());  // its neighbours keep theirs
  }

 private:
  std::unique_ptr<TUiTestEnvironment> fEnv;
};

QTEST_MAIN(TestDesktopWindow)
#include "tst_desktopwindow.moc"

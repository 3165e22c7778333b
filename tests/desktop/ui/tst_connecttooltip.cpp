// The tray's tooltip after a connect command names the address it connected
// to, not the one stored before it.
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmsystray.h"

#include <QtTest>

class TestConnectTooltip : public QObject {
  Q_OBJECT
 private slots:
  void connectLocalNamesTheLocalAddress() {
    TUiTestEnvironment env;
    env.Service.SetReply(QStringLiteral("VERSION "), {QStringLiteral("4.1.0.1460"), QStringLiteral("200 Ok")});
    gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.2"));  // nothing listens there
    TfrmSysTray tray(nullptr, false);
    tray.Start();
    QCOMPARE(tray.ToolTip(), QStringLiteral("KVX - Not Connected!"));
    tray.ConnectLocal();
    QCOMPARE(gSondelSettings->ServiceIP(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tray.ToolTip(), QStringLiteral("KVX - Connected to: 127.0.0.1\nServer version: 4.1.0.1460"));
  }
};

QTEST_MAIN(TestConnectTooltip)
#include "tst_connecttooltip.moc"

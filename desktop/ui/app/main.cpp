// sondel: the desktop monitoring program. It lives as an icon in the notification
// area; where there is none, its desktop window opens at start instead.
#include "desktop/ui/desktopnotifier.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/nodecasereceiveradd.h"
#include "desktop/ui/oneinstance.h"
#include "desktop/ui/splash.h"

#include "common/sondelsettings.h"
#include "desktop/reports/render/workbookopener.h"
#include "desktop/service_link/rftcpclient.h"

#include <QApplication>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("sondel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Sondel Desktop"));
  QApplication::setApplicationVersion(QStringLiteral(SONDEL_VERSION));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setQuitOnLastWindowClosed(false);

  // The program-wide objects, in their order: settings, then the service client
  // (the sensor rules object gBiz is built in).
  TSondelSettingsScope settings;
  TTcpClientScope tcpClient;
  TDesktopNotifierScope notifier;  // messages of the service client and data model as boxes
  InstallDesktopWorkbookOpener();  // filled workbooks open in the desktop's spreadsheet program

  TOneInstance guard(TOneInstance::DefaultName());
  if (!guard.Acquire()) {
    MessageDlg(QStringLiteral("There is another instance of this program already running.\r\n"
                              "Please look in the system tray for the icon."),
               mtWarning, QMessageBox::Ok);
    return 0;
  }

  if (gSondelSettings->ShowSplash()) ShowSplash(2000);

  const bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  TfrmSysTray tray(nullptr, trayAvailable);
  TNodecaseReceiverAdd nodecaseReceiverAdd;  // made ready in advance, shown from the window's menu
  QObject::connect(&tray, &TfrmSysTray::Closed, &app, &QApplication::quit);
  QObject::connect(&guard, &TOneInstance::RaiseRequested, &tray, [&tray] {
    if (TfrmConfiguration* desktop = tray.Desktop()) {
      desktop->showNormal();
      desktop->raise();
      desktop->activateWindow();
    } else {
      tray.OpenDesktop();
    }
  });
  tray.Start();
  if (!trayAvailable) {
    std::fputs(
        "sondel: no system tray on this desktop; the desktop window opens now and carries the tray "
        "commands in its menus (closing it asks whether to quit)\n",
        stderr);
    tray.OpenDesktop();
  }
  return app.exec();
}

// sondel: the desktop monitoring program. It lives as an icon in the notification
// area; where there is none, its desktop window opens at start instead.
#include "desktop/ui/desktopnotifier.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/nodecasereceiveradd.h"
#include "desktop/ui/oneinstance.h"
#include "desktop/ui/programidentity.h"
#include "desktop/ui/splash.h"

#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "desktop/reports/render/workbookopener.h"
#include "desktop/service_link/rftcpclient.h"
#include "platform/secretmemory.h"

#include <QApplication>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <cstdio>

namespace {
const char kUsage[] =
    "usage: sondel [--help | --version] [Qt options, e.g. -platform NAME]\n"
    "The desktop monitoring program: a notification-area icon that connects to the\n"
    "logging service and opens the desktop window. It takes no options of its own;\n"
    "everything it keeps is in the settings store.\n";
}  // namespace

int main(int argc, char** argv) {
  // The archive and web alarm passwords pass through this process.
  MarkProcessNonDumpable();
  // Answered before the application object exists: needs no display.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (AnswerHelpOrVersion(args, QStringLiteral("sondel"), QString::fromLatin1(kUsage))) return 0;
  QApplication app(argc, argv);
  // QApplication took its own options out of argv; anything left is not ours.
  if (argc > 1)
    return UsageError(QStringLiteral("sondel"), QStringLiteral("unknown argument ") + QString::fromLocal8Bit(argv[1]));
  SetProgramIdentity(QStringLiteral(SONDEL_VERSION));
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
  if (!guard.Warning().isEmpty()) std::fprintf(stderr, "sondel: %s\n", qPrintable(guard.Warning()));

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

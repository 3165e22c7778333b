// Takes pictures of the desktop program for review: the window on each of its
// pages at the smallest size and maximised, the tray menu and the dialogs,
// against whatever logging service the settings name. With --screen it only
// saves the whole screen (to catch a running sondel as the user sees it).
//   sondel_ui_screens --pages DIR
//   sondel_ui_screens --screen FILE
#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/desktopnotifier.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmabout.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmnetparams.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/nodecasereceiveradd.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/framedataview.h"
#include "desktop/ui/pages/frameexcelexportview.h"
#include "desktop/ui/pages/dataavailcalendar.h"
#include "desktop/ui/pages/framereportselectorview.h"
#include "desktop/ui/pages/reportframemonthstats.h"
#include "desktop/ui/uiimages.h"
#include "platform/daynumber.h"
#include "tests/desktop/ui/uiscreens_config.h"
#include "tests/desktop/ui/uiscreens_state.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QMetaEnum>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {
// Runs the event loop for ms milliseconds, sleeping 20 ms between rounds, so pending layouts,
// timers and paints land before a picture is taken.
void Settle(int ms = 300) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
}

// Lets the program run until done() or ms have passed; true when done.
bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  // done() is checked once more after the loop, so a condition met on the last round still counts
  // when the time runs out.
  return done();
}

// "Discard" for QMessageBox::Discard.
QString ButtonName(QMessageBox::StandardButton button) {
  const QMetaObject& box = QMessageBox::staticMetaObject;
  // valueToKey gives null when the value is not exactly one key of the enum, and then the number
  // is printed instead.
  const char* key = box.enumerator(box.indexOfEnumerator("StandardButtons")).valueToKey(button);
  return key ? QString::fromLatin1(key) : QString::number(button);
}

// Each saved path goes to stdout and each failure to stderr, so stdout lists only the pictures
// that were written.
void Save(QWidget* widget, const QString& file) {
  Settle();
  if (widget->grab().save(file))
    std::printf("%s\n", qPrintable(file));
  else
    std::fprintf(stderr, "could not save %s\n", qPrintable(file));
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
  // A fixed version and the Fusion style keep the pictures independent of the build and of the
  // platform's default style.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QStringList args = app.arguments();
  // With --screen, grabWindow(0) takes the whole primary screen. The path is printed even on
  // failure, and only the exit code (1) tells the difference.
  if (args.size() == 3 && args[1] == QLatin1String("--screen")) {
    Settle(500);
    const bool ok = QApplication::primaryScreen()->grabWindow(0).save(args[2]);
    std::printf("%s\n", qPrintable(args[2]));
    return ok ? 0 : 1;
  }
  // Any other argument shape prints the usage and exits with 2.
  if (args.size() != 3 || args[1] != QLatin1String("--pages")) {
    std::fprintf(stderr, "usage: sondel_ui_screens --pages DIR | --screen FILE\n");
    return 2;
  }
  const QDir out(args[2]);
  QDir().mkpath(out.path());
  // These scopes are made before any window, so, being locals, they are destroyed after every
  // window below.
  TSondelSettingsScope settings;
  TTcpClientScope client;
  TDesktopNotifierScope notifier;
  // Boxes would stop the run: answer them, and show what they said and the answer.
  SetMessageDlgHook([](const TMessageDlgCall& call) {
    const QMessageBox::StandardButton answer = AutoAnswer(call);
    std::fprintf(stderr, "message box: %s -> %s\n",
                 qPrintable(QString(call.Text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))),
                 qPrintable(ButtonName(answer)));
    return answer;
  });

  {
    // The tray icons side by side: not connected, connected, out of date, closing, checking, alarm.
    QPixmap strip(6 * 40, 40);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    for (int i = 0; i < 6; ++i) painter.drawPixmap(4 + 40 * i, 4, TrayIcon(i).pixmap(32, 32));
    painter.end();
    strip.save(out.filePath(QStringLiteral("tray-icons.png")));
  }
  TfrmSysTray tray(nullptr, false);
  tray.Start();
  std::fprintf(stderr, "service %s: %s\n", qPrintable(gSondelSettings->ServiceIP()), qPrintable(tray.ToolTip()));
  Save(tray.PopupMenu(), out.filePath(QStringLiteral("tray-menu.png")));
  // The connection submenus, with a server history to show.
  gSondelSettings->ManageRemoveServerList(QStringLiteral("192.168.1.20"));
  gSondelSettings->ManageRemoveServerList(QStringLiteral("10.0.4.7"));
  // The history is rebuilt after the two settings calls, so the submenus show those addresses.
  tray.RebuildServerHistory();
  // A submenu is taken as the widget that owns its action.
  Save(qobject_cast<QWidget*>(tray.miConnectLocal->parent()), out.filePath(QStringLiteral("tray-menu-connect.png")));
  Save(tray.miConnectRemoteHost, out.filePath(QStringLiteral("tray-menu-remote-server.png")));
  Save(qobject_cast<QWidget*>(tray.miDatalogStart->parent()), out.filePath(QStringLiteral("tray-menu-data-log.png")));
  tray.OpenDesktop();
  TfrmConfiguration* window = tray.Desktop();
  // 758x512 is the smallest size pictured; every page is taken again at full screen further down.
  window->resize(758, 512);
  window->show();
  window->activateWindow();
  Save(window, out.filePath(QStringLiteral("window-start.png")));

  // Each entry pairs a file stem with a step that opens the page. Both passes over pages use the
  // same list.
  struct Page {
    const char* file;
    std::function<void()> open;
  };
  QList<Page> pages = {
      {"status", [&] { window->actLogStatus->trigger(); }},
      {"alarm-status", [&] { window->actAlarmStatus->trigger(); }},
      {"configuration-check", [&] { window->miConfigCheck->trigger(); }},
      {"alarm-history",
       [&] { window->ShowFrame(QStringLiteral("TframeAlarmHistoryView"), pnAlarmHistory, QString(), true); }},
      {"receiver-list", [&] { window->actConfigureReceiverList->trigger(); }},
  };
  // The data pages: the selector on the last three days with data, their chart,
  // the live view, the template page and the report settings.
  const auto selector = [&](QAction* action) {
    action->trigger();
    auto* view = qobject_cast<TfrmDataView*>(window->CurrentPage());
    if (!view) return view;
    view->Refresh(true);
    const TDateTime yesterday = Date() - 1;
    view->ceDateTo->setDate(QDateTimeFromDayNumber(yesterday).date());
    view->ceDateFrom->setDate(QDateTimeFromDayNumber(yesterday - 2).date());
    view->daCal->SetSelectedJulian(view->daCal->SelectedJulian());
    // The first receiver is selected only if the list has any.
    if (view->lbReceivers->count() > 0) view->lbReceivers->setCurrentRow(0);
    view->chkbxRH->setChecked(true);
    view->UpdateExplanation();
    view->UpdateViewButton();
    return view;
  };
  const QList<Page> dataPages = {
      {"data-selector", [&] { selector(window->actViewDataLocal); }},
      {"chart-three-days",
       [&] {
         if (TfrmDataView* view = selector(window->actViewDataLocal)) {
           view->btnViewData->click();
           // When the 60 s wait runs out it is not reported, and the picture is taken anyway.
           WaitFor([view] { return !view->ChartLoading(); }, 60000);
         }
       }},
      {"live", [&] { window->actViewDataLive->trigger(); }},
      {"template",
       [&] {
         // Viewing data in export mode leads to the template page, and selecting the first
         // template shows the enabled export button.
         if (TfrmDataView* view = selector(window->actExportToExcel)) view->btnViewData->click();
         if (auto* page = qobject_cast<TframeExcelExportView*>(window->CurrentPage()))
           if (page->lvTemplates->topLevelItemCount() > 0)
             page->lvTemplates->setCurrentItem(page->lvTemplates->topLevelItem(0));
       }},
      {"audit-trail", [&] { window->actAuditTrail->trigger(); }},
      {"report-monthly-stats",
       [&] {
         window->actReportSelector->trigger();
         if (auto* page = qobject_cast<TFrameReportSelectorView*>(window->CurrentPage())) {
           // The first report is opened as a double-click would, then the first month is picked
           // and everything in it is selected.
           page->lbReports->setCurrentRow(0);
           page->lbReportsDblClick();
           if (auto* frame = page->findChild<TreportFrameMonthStats*>()) {
             frame->cbMonthPick->setCurrentIndex(0);
             frame->cbMonthPickSelect();
             frame->btnSelectAllClick();
           }
         }
       }},
  };
  // The data pages come after the others, so they are opened and pictured last in each pass.
  for (const Page& page : dataPages) pages.append(page);
  for (const Page& page : pages) {
    page.open();
    Save(window, out.filePath(QStringLiteral("page-%1-758x512.png").arg(QLatin1String(page.file))));
  }
  // The report's print preview, as "Generate Report" shows it.
  TreportFrameMonthStats::PreviewHook = [&](const TReportProject& project, QWidget* parent) {
    std::unique_ptr<QDialog> preview(TreportFrameMonthStats::CreatePreview(project, parent));
    preview->show();
    Settle(1500);
    Save(preview.get(), out.filePath(QStringLiteral("page-report-preview.png")));
  };
  // This relies on the last page of the loop being report-monthly-stats; otherwise the current
  // page is not the report selector and no preview is taken.
  if (auto* page = qobject_cast<TFrameReportSelectorView*>(window->CurrentPage()))
    if (auto* frame = page->findChild<TreportFrameMonthStats*>()) {
      frame->btnGenerateClick();  // made on a worker thread, then shown
      WaitFor([frame] { return !frame->Generating(); }, 120000);
    }
  // The hook is cleared so that no later Generate takes a picture.
  TreportFrameMonthStats::PreviewHook = nullptr;
  // Full screen (set directly: a bare X server has no window manager to maximise).
  window->setGeometry(QApplication::primaryScreen()->availableGeometry());
  Settle(500);
  for (const Page& page : pages) {
    page.open();
    Save(window, out.filePath(QStringLiteral("page-%1-full.png").arg(QLatin1String(page.file))));
  }
  // TakeStatePages and TakeConfigurationPages resize the window themselves.
  window->showNormal();
  // Both helpers get this file's Save, so every picture settles first and logs its path the same
  // way.
  TakeStatePages(
      &tray, window, out, [](QWidget* w, const QString& file) { Save(w, file); }, WaitFor);
  TakeConfigurationPages(window, out, [](QWidget* w, const QString& file) { Save(w, file); });

  // The dialogs are shown rather than executed, so nothing waits for input.
  TfrmAbout about;
  about.show();
  Save(&about, out.filePath(QStringLiteral("dialog-about.png")));
  TfrmNetParams netParams;
  netParams.show();
  Save(&netParams, out.filePath(QStringLiteral("dialog-network-parameters.png")));
  TNodecaseReceiverAdd nodecase;
  nodecase.show();
  Save(&nodecase, out.filePath(QStringLiteral("dialog-add-nodecase-receiver.png")));
  // The exit code is 0 even when pictures failed or pages were missing; those show only on stderr.
  return 0;
}

// Pictures of the configuration pages: receiver with its summary, a
// transmitter in alarm, both alarm modes, logging, the debug view on a file
// with invalid samples, and the archive account dialog.
#include "tests/desktop/ui/uiscreens_config.h"

#include "common/sondelsettings.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmpdcauth.h"
#include "desktop/ui/pages/framealarms.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/frametxconfig.h"
#include "desktop/ui/pages/frmdebugview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>

// Pages are opened through the navigation and actions of the given window, and the settings
// changed here stay in force after it returns.
void TakeConfigurationPages(TfrmConfiguration* window, const QDir& out,
                            const std::function<void(QWidget*, const QString&)>& save) {
  // Takes the picture at 758x512, then at full screen, then returns to 758x512, so every following
  // step starts at the small size.
  const auto both = [&](const QString& name) {
    window->resize(758, 512);
    save(window, out.filePath(name + QStringLiteral("-758x512.png")));
    window->setGeometry(QApplication::primaryScreen()->availableGeometry());
    save(window, out.filePath(name + QStringLiteral("-full.png")));
    window->resize(758, 512);
  };
  // A transmitter out of its range, with contacts, and alarms on.
  gSondelSettings->SetAlarmMaster(true);
  gSondelSettings->SetLowLimitTemp(2202, 30);
  gSondelSettings->SetHighLimitTemp(2202, 40);
  gSondelSettings->SetLowLimitRH(2202, 20);
  gSondelSettings->SetHighLimitRH(2202, 70);
  gSondelSettings->SetSensorAlarmContacts(2202, QStringLiteral("lab@example.com,night.shift@example.com"));
  gSondelSettings->SetSensorAlarmInterval(2202, 30);
  gSondelSettings->SetAlarmMode(amSMTP);
  window->RefreshAll();
  // Every navigation item with this text is clicked. If none exists, the current page is not a
  // receiver and only the stderr line follows.
  for (TExplorerItem* item : window->findChildren<TExplorerItem*>())
    if (item->text() == QLatin1String("USB32-2290")) item->click();
  if (auto* receiver = qobject_cast<TframeReceiverSet*>(window->CurrentPage())) {
    both(QStringLiteral("page-receiver-32-slots-summary"));
    receiver->SelectTransmitterBySerial(QStringLiteral("2202"));
    both(QStringLiteral("page-transmitter-in-alarm"));
    receiver->SelectTransmitterBySerial(QStringLiteral("0"));  // the first free slot
    save(window, out.filePath(QStringLiteral("page-transmitter-free-slot-758x512.png")));
  } else {
    std::fprintf(stderr, "no receiver USB32-2290 in the navigation\n");
  }

  gSondelSettings->SetAlarmSMTPHost(QStringLiteral("mail.plant.example"));
  gSondelSettings->SetAlarmSenderAddress(QStringLiteral("sondel@plant.example"));
  gSondelSettings->SetAlarmAddresses(QStringLiteral("ops@plant.example;quality@plant.example"));
  gSondelSettings->SetAlarmInterval(30);
  window->actConfigAlarm->trigger();
  if (auto* alarms = qobject_cast<TframeAlarms*>(window->CurrentPage())) {
    alarms->Refresh(false);
    both(QStringLiteral("page-alarm-configuration-mail"));
    gSondelSettings->SetAlarmgateServers(QStringLiteral("https://alarms.sondelweb.example,http://192.168.1.30"));
    gSondelSettings->SetAlarmgateSID(QStringLiteral("S-1001"));
    gSondelSettings->SetAlarmgatePass(QStringLiteral("secret"));
    gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("Plant A"));
    alarms->AlarmSystemChosen(1);
    if (gSondelSettings->AlarmMode() != amAlarmGate) {  // engine library not installed: stored mode only
      gSondelSettings->SetAlarmMode(amAlarmGate);
      alarms->Refresh(false);
    }
    // The first server row is selected so the list shows a selection in the picture.
    alarms->lbServerAddresses->setCurrentRow(0);
    both(QStringLiteral("page-alarm-configuration-web-alarms"));
  }

  window->actConfigLog->trigger();
  both(QStringLiteral("page-logging"));

  window->actDebugView->trigger();
  if (auto* debug = qobject_cast<TfrmDebugView*>(window->CurrentPage())) {
    // The largest file of the 32-slot receiver: a whole day with a transmitter that drops out.
    QString file;
    // size starts at -1, so the first matching file is taken even when it is empty; the strict >
    // keeps the earlier of two equal files.
    qint64 size = -1;
    for (QDirIterator it(gSondelSettings->DataPath(), {QStringLiteral("*USB32*.drc")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
      const QString f = it.next();
      if (QFileInfo(f).size() > size) {
        size = QFileInfo(f).size();
        file = f;
      }
    }
    // The month is the name of the folder that holds the file, which is the text looked up in the
    // month box.
    const QString month = QFileInfo(QFileInfo(file).path()).fileName();
    debug->cbMonthPick->setCurrentIndex(debug->cbMonthPick->findText(month));
    debug->cbMonthPickSelect();
    const auto found = debug->lbDataFiles->findItems(QFileInfo(file).fileName(), Qt::MatchExactly);
    if (!found.isEmpty()) {
      debug->lbDataFiles->setCurrentItem(found.first());
      QEventLoop reading;  // the file is read on a worker thread
      // The signal is connected before the read starts, and the loop runs only while Reading() is
      // true, so a read that has already ended cannot leave it waiting.
      QObject::connect(debug, &TfrmDebugView::FileRead, &reading, &QEventLoop::quit);
      debug->lbDataFilesDblClick();
      if (debug->Reading()) reading.exec();
    }
    debug->btnStatscanClick();
    // Only transmitter 2208 is selected before the search that leads to its invalid sample.
    for (int i = 0; i < debug->lbTransmitters->count(); ++i)
      if (debug->lbTransmitters->item(i)->text() == QLatin1String("2208"))
        debug->lbTransmitters->item(i)->setSelected(true);
    debug->lbTransmittersClick();
    debug->cbxValueSignal->setChecked(true);
    debug->Search(true, false);
    both(QStringLiteral("page-debug-invalid-sample"));
  }

  // The archive dialog is only filled and shown, never executed, so it does not block the run.
  TfrmPDCAuth archive;
  archive.fldUserId->setText(QStringLiteral("archiver"));
  archive.fldUserPass->setText(QStringLiteral("secret"));
  archive.fldUserDomain->setText(QStringLiteral("PLANT"));
  archive.show();
  save(&archive, out.filePath(QStringLiteral("dialog-archive-authentication.png")));
}

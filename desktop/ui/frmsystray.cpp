/*
 * Drives the tray icon and its menu from checks of the logging service. A check arrives either
 * synchronously through fProbe, when UpdateServiceStatus calls CheckServer on start, on timer
 * ticks and on connect commands, or from the watch's Checked signal into ShowStatus. Both paths
 * end in ShowState, which sets the icon, the tooltip and which Data Log items are enabled. Connect
 * commands check an address first and store it in the settings only when the service answered.
 * Quit closes the desktop window, waits for a busy watch to go idle, then hides the icon and emits
 * Closed.
 */
#include "desktop/ui/frmsystray.h"

#include "desktop/ui/frmabout.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmnetparams.h"
#include "desktop/ui/helpsystem.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/remoteserverlistmenu.h"
#include "desktop/ui/serviceprobe.h"
#include "desktop/ui/uiimages.h"

#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

// Without a given probe, the form builds the TCP probe and a watch of its own. A test probe leaves
// fWatch null, so Start falls back to the one-minute timer.
TfrmSysTray::TfrmSysTray(std::unique_ptr<IServiceProbe> probe, bool withTrayIcon, QWidget* parent) : QWidget(parent) {
  if (probe) {
    fProbe = std::move(probe);
  } else {
    fProbe = std::make_unique<TTcpServiceProbe>();
    fWatch = new TServiceWatch(this);
    connect(fWatch, &TServiceWatch::Checked, this, &TfrmSysTray::ShowStatus);
  }
  InitUiResources();
  setObjectName(QStringLiteral("frmSysTray"));
  setWindowTitle(QStringLiteral("Sondel Desktop"));
  // One icon for each ico* value 0 to 5, so SetIcon can index fIcons directly with those
  // constants.
  for (int i = 0; i < int(fIcons.size()); ++i) fIcons[i] = TrayIcon(i);

  fPopup = new QMenu(this);
  fPopup->setObjectName(QStringLiteral("pmTray"));
  miOpenDesktop = fPopup->addAction(QStringLiteral("&Open Desktop"), this, &TfrmSysTray::OpenDesktop);
  fPopup->setDefaultAction(miOpenDesktop);
  QMenu* connect1 = fPopup->addMenu(QStringLiteral("Connect"));
  miConnectLocal = connect1->addAction(QStringLiteral("Local"), this, &TfrmSysTray::ConnectLocal);
  miConnectRemoteHost = connect1->addMenu(QStringLiteral("Remote Server"));
  miNewRemoteServer = miConnectRemoteHost->addAction(QStringLiteral("New"), this, &TfrmSysTray::NewRemoteServer);
  miConnectRemoteHost->addSeparator();
  fPopup->addSeparator();
  QMenu* dataLog1 = fPopup->addMenu(QStringLiteral("&Data Log"));
  miDatalogStart = dataLog1->addAction(QStringLiteral("&Start"), this, &TfrmSysTray::DatalogStart);
  miDatalogStop = dataLog1->addAction(QStringLiteral("S&top"), this, &TfrmSysTray::DatalogStop);
  dataLog1->addSeparator();
  miDatalogStatus = dataLog1->addAction(QStringLiteral("Status"), this, &TfrmSysTray::DatalogStatus);
  fPopup->addSeparator();
  miSystemQuit = fPopup->addAction(QStringLiteral("&Quit"), this, &TfrmSysTray::Quit);
  fPopup->addSeparator();
  miAbout = fPopup->addAction(QStringLiteral("&About"), this, &TfrmSysTray::About);

  // Without a notification area, or with withTrayIcon false, fTrayIcon stays null. SetIcon and
  // SetToolTip then only record their values, and OpenDesktop opens the window standalone.
  if (withTrayIcon && QSystemTrayIcon::isSystemTrayAvailable()) {
    fTrayIcon = new QSystemTrayIcon(this);
    fTrayIcon->setContextMenu(fPopup);
    // Double-clicking the icon runs the menu's default action, Open Desktop.
    connect(fTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::DoubleClick) fPopup->defaultAction()->trigger();
    });
  }

  fTimer = new QTimer(this);
  fTimer->setInterval(60000);
  connect(fTimer, &QTimer::timeout, this, &TfrmSysTray::TimerTick);
}

// fDesktop is a QPointer, so the delete does nothing when the window has already been destroyed.
TfrmSysTray::~TfrmSysTray() {
  if (fTrayIcon) fTrayIcon->hide();
  delete fDesktop.data();
}

void TfrmSysTray::Start() {
  // The stored address is shown before the watch or timer starts producing checks.
  UpdateServiceStatus(gSondelSettings->ServiceIP());
  hide();
  qApp->installEventFilter(this);  // the program's help requests
  RebuildServerHistory();
  // The watch replaces the minute's check: a stopped service shows within a second or two.
  if (fWatch)
    fWatch->Start();
  else
    fTimer->start();
}

void TfrmSysTray::TimerTick() {
  // Keeps a tick that arrives while a check is still running from starting a second one.
  if (fTicking) return;
  fTicking = true;
  UpdateServiceStatus(gSondelSettings->ServiceIP());
  fTicking = false;
}

void TfrmSysTray::SetIcon(int index) {
  fIconIndex = index;
  // The index is recorded even without a tray icon, so IconIndex reports it either way.
  if (!fTrayIcon) return;
  fTrayIcon->setIcon(fIcons[index]);
  // The icon first appears with the first check, so the tray never shows an empty icon.
  if (!fTrayIcon->isVisible()) fTrayIcon->show();
}

void TfrmSysTray::SetToolTip(const QString& text) {
  // The notification area shows at most 127 characters.
  fToolTip = text.left(127);
  if (fTrayIcon) fTrayIcon->setToolTip(fToolTip);
}

// Needs exactly four numeric parts, and only the last is compared. Example: {"2","1","0","1460"}
// gives csConnected, since 1460 is not below kMinimumBuild, while build 1400 gives csOutOfDate.
// fVersion changes only on full success.
TfrmSysTray::TServerState TfrmSysTray::CheckServer(const QString& address) {
  QStringList parts;
  if (!fProbe->GetVersion(parts, address) || parts.size() != 4) return csNotConnected;
  std::array<int, 4> version{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    version[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return csNotConnected;  // not a version this program can compare
  }
  fVersion = version;
  return fVersion[3] < kMinimumBuild ? csOutOfDate : csConnected;
}

// Checks synchronously, then shows the result with the last known alarms only if they belong to
// this address, otherwise with none. CheckNow asks the watch for a fresh check, whose outcome
// arrives later through ShowStatus.
void TfrmSysTray::UpdateServiceStatus(const QString& address) {
  SetIcon(icoChecking);
  SetToolTip(QStringLiteral("Checking for service availability"));
  fState = CheckServer(address);
  const TServiceStatus& known = CurrentServiceStatus();
  ShowState(address, known.Host == address ? known.Alarms : QStringList());
  if (fWatch) fWatch->CheckNow();
}

void TfrmSysTray::ShowStatus(const TServiceStatus& status) {
  // Results for any address other than the one gTcpClient now serves are dropped, and so is every
  // result after Quit has started.
  if (fQuitting || !gTcpClient || status.Host != gTcpClient->GetServiceIP())
    return;  // a check of an address left since
  const TServerState before = fState;
  const int iconBefore = fIconIndex;
  const QString tipBefore = fToolTip;
  // Starts from not connected, so an unreachable service or a version with a non-number part both
  // show as not connected, and fVersion keeps its older value.
  fState = csNotConnected;
  if (status.Reachable) {
    std::array<int, 4> version{};
    bool numbers = true;
    // value(i) gives an empty string past the list's end, and its toInt fails; so fewer than four
    // parts means not connected, and the loop stops at the first failure.
    for (int i = 0; i < 4 && numbers; ++i) version[i] = status.Version.value(i).trimmed().toInt(&numbers);
    if (numbers) {
      fVersion = version;
      fState = fVersion[3] < kMinimumBuild ? csOutOfDate : csConnected;
    }
  }
  ShowState(status.Host, status.Alarms);
  // std::exchange stores the new alarms and yields the old ones for the comparison.
  const bool alarmsChanged = std::exchange(fAlarms, status.Alarms) != status.Alarms;
  if (fState != before || fIconIndex != iconBefore || fToolTip != tipBefore || alarmsChanged)
    emit ServiceStatusChanged();
}

// The alarm icon overrides the connected or out-of-date icon; two alarms, for example, append "2
// active alarms" to the tip. Not connected replaces the whole tip and ignores alarms.
void TfrmSysTray::ShowState(const QString& address, const QStringList& alarms) {
  // The address just checked: a connect command stores it only after this check.
  QString tip = QStringLiteral("KVX - Connected to: ") + address + QLatin1Char('\n');
  switch (fState) {
    case csConnected:
      SetIcon(icoConnected);
      tip += QStringLiteral("Server version: %1.%2.%3.%4")
                 .arg(fVersion[0])
                 .arg(fVersion[1])
                 .arg(fVersion[2])
                 .arg(fVersion[3]);
      break;
    case csOutOfDate:
      SetIcon(icoOutOfDate);
      tip += QStringLiteral("Server version: Out of date.");
      break;
    default:
      SetIcon(icoNotConnected);
      tip = QStringLiteral("KVX - Not Connected!");
      break;
  }
  if (fState != csNotConnected && !alarms.isEmpty()) {
    SetIcon(icoAlarm);
    tip += (alarms.size() == 1 ? QStringLiteral("\nAlarm: ") + alarms.first()
                               : QStringLiteral("\n%1 active alarms").arg(alarms.size()));
  }
  SetToolTip(tip);
  // Data Log commands are enabled only while a service answered; Open Desktop stays enabled in
  // every state.
  const bool reachable = fState != csNotConnected;
  miDatalogStart->setEnabled(reachable);
  miDatalogStop->setEnabled(reachable);
  miDatalogStatus->setEnabled(reachable);
  miOpenDesktop->setEnabled(true);
}

void TfrmSysTray::ShowRemoteServerMenu() {
  emit RemoteServerMenuShown();
  // Lead the user to the server choice: the window's menu when it is open, else the tray's.
  if (fDesktop && fDesktop->isVisible())
    fDesktop->miRemoteServer->popup(QCursor::pos());
  else if (fTrayIcon)
    miConnectRemoteHost->popup(QCursor::pos());
}

// Returns false only when the user wants another address, leaving the stored address untouched. On
// No, the stored address is checked again, so the display returns to it.
bool TfrmSysTray::ConnectTo(const QString& address) {
  UpdateServiceStatus(address);
  if (fState != csNotConnected) {
    gSondelSettings->SetServiceIP(address);
    return true;
  }
  if (MessageDlg(QStringLiteral("Failed to connect to ") + address + QStringLiteral("\r\nTry another address?"),
                 mtConfirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
    ShowRemoteServerMenu();
    return false;
  }
  UpdateServiceStatus(gSondelSettings->ServiceIP());
  return true;
}

void TfrmSysTray::OpenDesktop() {
  // One window at a time; the QPointer becomes null when the window is destroyed, which allows a
  // new one.
  if (fDesktop) return;
  fDesktop = new TfrmConfiguration(this);
  fDesktop->SetStandalone(!fTrayIcon);
  fDesktop->StartView();
  fDesktop->show();
}

void TfrmSysTray::ConnectLocal() {
  const QString local = QStringLiteral("127.0.0.1");
  // Same flow as ConnectTo, with the local address, but a failure offers the remote server menu
  // instead.
  UpdateServiceStatus(local);
  if (fState != csNotConnected) {
    gSondelSettings->SetServiceIP(local);
    return;
  }
  if (MessageDlg(QStringLiteral("Failed to connect to a local server.\r\nTry a remote server?"), mtConfirmation,
                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    ShowRemoteServerMenu();
  else
    UpdateServiceStatus(gSondelSettings->ServiceIP());
}

void TfrmSysTray::NewRemoteServer() {
  QString address;
  // Cancelling the address dialog re-checks the stored address, restoring its display after any
  // earlier failed attempt.
  if (TfrmNetParams::Execute(address)) {
    RemoteServerItemClick(address);
  } else {
    UpdateServiceStatus(gSondelSettings->ServiceIP());
  }
}

void TfrmSysTray::RemoteServerItemClick(const QString& address) {
  // The history changes only after ConnectTo returns true.
  if (ConnectTo(address)) {
    gSondelSettings->ManageRemoveServerList(address);
    RebuildServerHistory();
  }
}

void TfrmSysTray::RebuildServerHistory() {
  // A click on any history entry goes through RemoteServerItemClick again, so the history entries
  // reconnect just like a new address.
  RemoteServerListMenu(miConnectRemoteHost, [this](const QString& address) { RemoteServerItemClick(address); });
}

void TfrmSysTray::DatalogStart() {
  // The enabled state, which ShowState sets from the last check, also guards calls that do not
  // come from the menu.
  if (miDatalogStart->isEnabled()) gTcpClient->StartLogging();
}

void TfrmSysTray::DatalogStop() {
  if (miDatalogStop->isEnabled()) gTcpClient->StopLogging();
}

void TfrmSysTray::DatalogStatus() {
  if (!miDatalogStatus->isEnabled()) return;
  QStringList lines;
  // On failure, the box's Help button opens the page for context 386 through MessageDlg's help
  // loop.
  if (gTcpClient->GetStatus(lines))
    MessageDlg(lines.join(QStringLiteral("\r\n")), mtInformation, QMessageBox::Ok);
  else
    MessageDlg(QStringLiteral("Logger service not available?"), mtInformation, QMessageBox::Ok | QMessageBox::Help,
               386);
}

void TfrmSysTray::About() {
  // Parentless and deleted on close, so the tray keeps no reference to it.
  auto* about = new TfrmAbout(nullptr);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->show();
}

void TfrmSysTray::Quit() {
  // fQuitting also makes ShowStatus ignore any check that arrives during shutdown.
  if (fQuitting) return;
  fQuitting = true;
  if (fDesktop) {
    SetIcon(icoClosing);
    fDesktop->CloseForQuit();
    delete fDesktop.data();
  }
  fTimer->stop();
  // Every exchange of the window closed its connection when it ended; only a
  // running check of the watch may still hold one: end when it has.
  if (fWatch && fWatch->Busy()) {
    // A single-shot connection disconnects after the first Idle, so FinishQuit runs exactly once.
    connect(fWatch, &TServiceWatch::Idle, this, &TfrmSysTray::FinishQuit, Qt::SingleShotConnection);
    fWatch->Stop();
    return;
  }
  // An idle watch is still stopped, so no new check starts while the form closes.
  if (fWatch) fWatch->Stop();
  FinishQuit();
}

void TfrmSysTray::FinishQuit() {
  if (fTrayIcon) fTrayIcon->hide();
  close();
  // Emitted after close, so receivers ending the program find the tray form already closed.
  emit Closed();
}

void TfrmSysTray::HelpRequest(int command) {
  if (command == 1)
    ShowHelpContext(101);
  else if (command == 8)
    ShowHelpContext(102);
}

// Installed on the application by Start, so it sees key and WhatsThis events of every window.
// Returning true consumes the event, so no widget handles it too.
bool TfrmSysTray::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    // KeypadModifier is masked out, so F1 counts the same whichever key produced it; Ctrl+F1 and
    // other combinations pass on unchanged.
    const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
      HelpRequest(modifiers == Qt::ShiftModifier ? 8 : 1);
      return true;
    }
  }
  if (event->type() == QEvent::WhatsThis) {
    HelpRequest(8);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

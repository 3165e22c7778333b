#pragma once
// The tray controller: the program's hidden main form. Its icon shows whether the
// logging service is reachable and recent enough; its menu connects, starts and
// stops logging, opens the desktop window and quits.
#include "desktop/ui/serviceprobe.h"
#include "desktop/ui/servicewatch.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TfrmConfiguration;

class TfrmSysTray : public QWidget {
  Q_OBJECT
 public:
  enum TServerState : int { csConnected = 1, csOutOfDate = 2, csNotConnected = 3 };
  // Icon indices.
  enum { icoNotConnected = 0, icoConnected = 1, icoOutOfDate = 2, icoClosing = 3, icoChecking = 4, icoAlarm = 5 };
  static constexpr int kMinimumBuild = 1453;

  // probe: nullptr asks through gTcpClient and keeps the service watched
  // (TServiceWatch) once started. withTrayIcon: false keeps the icon
  // off the desktop (no notification area, or tests).
  explicit TfrmSysTray(std::unique_ptr<IServiceProbe> probe = nullptr, bool withTrayIcon = true,
                       QWidget* parent = nullptr);
  ~TfrmSysTray() override;

  // The first check against the stored address and the history menu (form creation).
  void Start();

  void UpdateServiceStatus(const QString& address);
  TServerState CheckServer(const QString& address);
  bool ConnectTo(const QString& address);

  // Menu commands.
  void OpenDesktop();
  void ConnectLocal();
  void NewRemoteServer();
  void RemoteServerItemClick(const QString& address);
  void DatalogStart();
  void DatalogStop();
  void DatalogStatus();
  void About();
  void Quit();
  void RebuildServerHistory();
  // Help requests of the program: a context request (command 1, F1) opens the
  // welcome topic, a pop-up context request (command 8, Shift+F1) the main
  // topic; other commands are ignored. The default handling never runs.
  void HelpRequest(int command);

  TServerState State() const { return fState; }
  int IconIndex() const { return fIconIndex; }
  QString ToolTip() const { return fToolTip; }
  std::array<int, 4> ServerVersion() const { return fVersion; }
  TfrmConfiguration* Desktop() const { return fDesktop; }
  QMenu* PopupMenu() const { return fPopup; }
  bool HasTrayIcon() const { return fTrayIcon != nullptr; }
  // The watch shared by the tray and the window (nullptr with a test probe).
  TServiceWatch* Watch() const { return fWatch; }
  // Shows a check's outcome: state, icon (the alarm icon while alarms are active) and tooltip.
  void ShowStatus(const TServiceStatus& status);

  QAction* miOpenDesktop;
  QAction* miConnectLocal;
  QMenu* miConnectRemoteHost;
  QAction* miNewRemoteServer;
  QAction* miDatalogStart;
  QAction* miDatalogStop;
  QAction* miDatalogStatus;
  QAction* miSystemQuit;
  QAction* miAbout;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The tray form closed: the program ends.
  void Closed();
  // "Remote Server" was clicked for the user (after a failed connect).
  void RemoteServerMenuShown();
  // The service's state changed (reachable, version or active alarms).
  void ServiceStatusChanged();

 private:
  void SetIcon(int index);
  void SetToolTip(const QString& text);
  void ShowRemoteServerMenu();
  void TimerTick();
  void ShowState(const QString& address, const QStringList& alarms);
  void FinishQuit();

  std::unique_ptr<IServiceProbe> fProbe;
  std::array<QIcon, 6> fIcons;
  TServiceWatch* fWatch = nullptr;
  QStringList fAlarms;  // of the last check shown
  QSystemTrayIcon* fTrayIcon = nullptr;
  QMenu* fPopup;
  QTimer* fTimer;
  QPointer<TfrmConfiguration> fDesktop;
  std::array<int, 4> fVersion{0, 0, 0, 0};
  TServerState fState = csNotConnected;
  int fIconIndex = icoNotConnected;
  QString fToolTip;
  bool fTicking = false;
  bool fQuitting = false;
};

/*
 * Runs the desktop's main window. Each action carries a page class, page number and design
 * visibility as properties, and UpdatePageActions shows an action only when its class is
 * registered, so menus and explorer sections follow the registry. Opening an action goes through
 * ShowFrame, which builds a page once inside pnlPages, caches it in fPages under PageKey and makes
 * it current unless the current page refuses CanHide. A one-minute timer refreshes the current
 * page, guarded by fBusy. A close that arrives during a refresh sets fCloseRequested, and the next
 * tick closes. Connection commands go through RunConnectionCommand, which drops every page and
 * calls RefreshAll.
 */
#include "desktop/ui/frmconfiguration.h"

#include "desktop/ui/explorerbar.h"
#include "desktop/ui/framebase.h"
#include "desktop/ui/frameclasses.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/helpsystem.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/ui/nodecasereceiveradd.h"
#include "desktop/ui/pages/dataviewmode.h"
#include "desktop/ui/remoteserverlistmenu.h"
#include "desktop/ui/statuspanels.h"
#include "desktop/ui/uiimages.h"

#include "common/sondelsettings.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/service_link/rftcpclient.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Pages fill the whole area, one on top of the other, as client-aligned forms do.
class TPageArea : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Only direct TframeBase children are sized here, each to the whole area. The hint label is left
  // to the layout set on this widget.
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* page : findChildren<TframeBase*>(QString(), Qt::FindDirectChildrenOnly)) page->setGeometry(rect());
  }
};

// Receivers as the service lists them: "name= type".
struct TReceiverEntry {
  QString Name;
  int Type = 0;
};

// Each line is split at its first '='. "Dock A= 3" gives Name "Dock A" and Type 3: the part after
// '=' is trimmed, the name is not. A line without '=' becomes a name with Type 0, and a type that
// is not a number also gives 0. Empty input gives an empty list.
QList<TReceiverEntry> ParseReceivers(const QStringList& lines) {
  QList<TReceiverEntry> result;
  for (const QString& line : lines) {
    const int eq = line.indexOf(QLatin1Char('='));
    TReceiverEntry entry;
    entry.Name = eq < 0 ? line : line.left(eq);
    entry.Type = eq < 0 ? 0 : line.mid(eq + 1).trimmed().toInt();
    result.append(entry);
  }
  return result;
}
}  // namespace

// RegisterDesktopPages runs before the actions are built, because their visibility depends on the
// registry. CreateActions must come before CreateMenus, which puts miConfigCheck and actDebugView
// into Help. CreateMenus must come before the miContents and BuildServerHistory steps, which use
// miContents and miRemoteServer.
TfrmConfiguration::TfrmConfiguration(TfrmSysTray* tray, QWidget* parent) : QMainWindow(parent), fTray(tray) {
  InitUiResources();
  RegisterDesktopPages();
  setObjectName(QStringLiteral("frmConfiguration"));
  setWindowTitle(QStringLiteral("Sondel Desktop"));
  setWindowIcon(TrayIcon(1));
  setMinimumSize(758, 512);
  resize(750, 650);

  fSplitter = new QSplitter(Qt::Horizontal, this);
  fSplitter->setObjectName(QStringLiteral("splControl"));
  fSplitter->setChildrenCollapsible(false);
  ebControl = new TExplorerBar(fSplitter);
  ebControl->setMinimumWidth(180);  // the commands' captions fit without being cut

  pnlContent = new QWidget(fSplitter);
  pnlContent->setObjectName(QStringLiteral("pnlContent"));
  lblCaption = new QLabel(pnlContent);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->setFixedHeight(23);
  lblCaption->setAutoFillBackground(true);
  lblCaption->setIndent(6);
  QPalette strip = lblCaption->palette();
  strip.setColor(QPalette::Window, strip.color(QPalette::Highlight));
  strip.setColor(QPalette::WindowText, strip.color(QPalette::HighlightedText));
  lblCaption->setPalette(strip);
  QFont captionFont = lblCaption->font();
  captionFont.setPointSize(10);
  captionFont.setBold(true);
  lblCaption->setFont(captionFont);
  pnlPages = new TPageArea(pnlContent);
  pnlPages->setObjectName(QStringLiteral("pnlPages"));
  // Seen only while no page is shown: pages paint over it.
  auto* hint = new QLabel(QStringLiteral("Choose a command on the left to open its page."), pnlPages);
  hint->setObjectName(QStringLiteral("lblNoPage"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setEnabled(false);
  auto* hintLayout = new QVBoxLayout(pnlPages);
  hintLayout->addWidget(hint);
  auto* contentLayout = new QVBoxLayout(pnlContent);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(0);
  contentLayout->addWidget(lblCaption);
  contentLayout->addWidget(pnlPages, 1);
  fSplitter->addWidget(ebControl);
  fSplitter->addWidget(pnlContent);
  fSplitter->setStretchFactor(1, 1);
  setCentralWidget(fSplitter);
  // Store the bar's position once dragging pauses, not at every pixel of the drag.
  auto* storeSplitter = new QTimer(this);
  storeSplitter->setSingleShot(true);
  storeSplitter->setInterval(300);
  connect(storeSplitter, &QTimer::timeout, this,
          [this] { gSondelSettings->SetSplitterSetting(fSplitter->sizes().value(0)); });
  // Each move restarts the 300 ms single shot, so the value is written only once the bar has
  // rested that long.
  connect(fSplitter, &QSplitter::splitterMoved, storeSplitter, qOverload<>(&QTimer::start));

  sbStatus = new TStatusPanels({100, 50, 50}, this);
  sbStatus->setObjectName(QStringLiteral("sbStatus"));
  setStatusBar(sbStatus);

  tmrUpdateView = new QTimer(this);
  // Refreshes the current page once a minute through UpdateViewTick. ShowFrame stops this timer
  // and restarts it around building and switching pages.
  tmrUpdateView->setInterval(60000);
  connect(tmrUpdateView, &QTimer::timeout, this, &TfrmConfiguration::UpdateViewTick);
  tmrPageFlip = new QTimer(this);
  // A page queued by FlipToPage becomes current when this one-second timer fires.
  tmrPageFlip->setInterval(1000);
  connect(tmrPageFlip, &QTimer::timeout, this, &TfrmConfiguration::PageFlipTick);

  CreateActions();
  CreateMenus();
  CreateExplorer();
  UpdatePageActions();

  fHelpFile = HelpFolder() + QStringLiteral("welcome.html");
  // Contents is enabled only when the welcome page exists in the help folder.
  miContents->setEnabled(QFileInfo::exists(fHelpFile));
  BuildServerHistory();

  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // Without a tray the window never hears of status changes, and RefreshAll reports no connection.
  if (fTray) connect(fTray, &TfrmSysTray::ServiceStatusChanged, this, &TfrmConfiguration::ServiceStatusChanged);
}

// The timers stop first so no tick reaches a page being freed. Each cached page is finalized
// before it is deleted. Pages taken out by RemoveFromCache are not freed here.
TfrmConfiguration::~TfrmConfiguration() {
  tmrUpdateView->stop();
  tmrPageFlip->stop();
  fCurrentPage = nullptr;
  for (auto& entry : fPages) {
    entry.second->Finalize();
    delete entry.second;
  }
  fPages.clear();
  CloseHelpWindows();
}

// These properties are read later: pageClass and designVisible by UpdatePageActions, and
// dataViewMode at trigger time, so dataViewMode may be set after the action exists. An action
// opens its page on trigger only if it is built with a class and a non-negative page number. One
// built with an empty class gets no handler here, even when pageClass is set afterwards.
QAction* TfrmConfiguration::MakePageAction(const char* name, const QString& caption, int image,
                                           const QString& pageClass, TPageNumber pageNumber, bool visible) {
  auto* action = new QAction(ExplorerImage(image), caption, this);
  action->setObjectName(QLatin1String(name));
  action->setProperty("pageClass", pageClass);
  action->setProperty("pageNumber", pageNumber);
  action->setProperty("designVisible", visible);
  if (!pageClass.isEmpty() && pageNumber >= 0)
    connect(action, &QAction::triggered, this, [this, action, pageClass, pageNumber] {
      TframeBase* page = ShowFrame(pageClass, pageNumber, QString(), true);
      // The data selector serves viewing, the spreadsheet export and CSV.
      const QVariant mode = action->property("dataViewMode");
      // The mode is passed by name through the meta-object system. A page without a SetMode method
      // keeps whatever mode it had.
      if (page && mode.isValid()) QMetaObject::invokeMethod(page, "SetMode", Q_ARG(int, mode.toInt()));
    });
  return action;
}

void TfrmConfiguration::CreateActions() {
  // The data view, chart, logging, alarm configuration, report and debug pages join later;
  // their actions stay hidden until their page classes are registered.
  actViewDataLive = MakePageAction("actViewDataLive", QStringLiteral("View Live Data"), 4, QString(), pnNone);
  // Set after creation so the registry controls the action's visibility. The trigger is handled by
  // ViewDataLive, connected below, not by the generic handler.
  actViewDataLive->setProperty("pageClass", QStringLiteral("TframeChartView"));
  actViewDataLocal = MakePageAction("actViewDataLocal", QStringLiteral("View Stored Data"), 5,
                                    QStringLiteral("TfrmDataView"), pnViewDataLocal);
  actLogStatus = MakePageAction("actLogStatus", QStringLiteral("Logging Status"), 13,
                                QStringLiteral("TframeStatusView"), pnLogStatus);
  actConfigLog = MakePageAction("actConfigLog", QStringLiteral("Configure Logging"), 15,
                                QStringLiteral("TframeLogging"), pnConfigLog);
  actConfigReceiver = MakePageAction("actConfigReceiver", QStringLiteral("actConfigReceiver"), -1, QString(), pnNone);
  // Same pattern: visibility follows the registry, but clicks arrive through the receivers
  // section's ItemClicked handler, not through this action's trigger.
  actConfigReceiver->setProperty("pageClass", QStringLiteral("TframeReceiverSet"));
  actViewAlarmHistory = MakePageAction("actViewAlarmHistory", QStringLiteral("History"), -1,
                                       QStringLiteral("TframeAlarmHistoryView"), pnAlarmHistory, false);
  actConfigAlarm = MakePageAction("actConfigAlarm", QStringLiteral("Configure Alarms"), 14,
                                  QStringLiteral("TframeAlarms"), pnConfigAlarm);
  actAlarmStatus = MakePageAction("actAlarmStatus", QStringLiteral("Alarm Status"), 2,
                                  QStringLiteral("TframeAlarmView"), pnAlarmStatus);
  actExportToExcel = MakePageAction("actExportToExcel", QStringLiteral("Export to Excel"), 6,
                                    QStringLiteral("TfrmDataView"), pnDataExport);
  actReportSelector = MakePageAction("actReportSelector", QStringLiteral("Report Selector"), 12,
                                     QStringLiteral("TFrameReportSelectorView"), pnReportSelector);
  actAuditTrail = MakePageAction("actAuditTrail", QStringLiteral("Audit Trail"), 12, QStringLiteral("TframeAuditTrail"),
                                 pnAuditTrail);
  actDebugView =
      MakePageAction("actDebugView", QStringLiteral("Debug"), -1, QStringLiteral("TfrmDebugView"), pnDebugView);
  actConfigureReceiverList = MakePageAction("actConfigureReceiverList", QStringLiteral("Configure Receivers"), 3,
                                            QStringLiteral("TframeReceiver"), pnReceiverList, false);
  actExportToCSV = MakePageAction("actExportToCSV", QStringLiteral("Export To CSV"), -1, QStringLiteral("TfrmDataView"),
                                  pnDataExport);
  actViewDataLocal->setProperty("dataViewMode", dvmViewData);
  // Excel and CSV export share one cached page, since both use the same class and page number. The
  // mode applied on each trigger switches that page between the two jobs.
  actExportToExcel->setProperty("dataViewMode", dvmExportToExcel);
  actExportToCSV->setProperty("dataViewMode", dvmExportToCSV);
  connect(actViewDataLive, &QAction::triggered, this, &TfrmConfiguration::ViewDataLive);
  miConfigCheck = MakePageAction("miConfigCheck", QStringLiteral("Configuration Check"), -1,
                                 QStringLiteral("TframeAlarmConfigTest"), pnConfigCheck);
}

// Example: actViewAlarmHistory is built with designVisible false, so it stays hidden even when its
// class is registered. The two receiver actions are then set by their own rules below.
void TfrmConfiguration::UpdatePageActions() {
  for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QVariant pageClass = action->property("pageClass");
    if (!pageClass.isValid()) continue;
    const bool exists = IsFrameClassRegistered(pageClass.toString());
    action->setVisible(exists && action->property("designVisible").toBool());
  }
  // The receiver list page is reached through its item in the receivers section.
  actConfigureReceiverList->setVisible(IsFrameClassRegistered(QStringLiteral("TframeReceiver")));
  // Receivers are listed for orientation even before their page exists; they open it once it does.
  actConfigReceiver->setVisible(true);
  actConfigReceiver->setEnabled(IsFrameClassRegistered(actConfigReceiver->property("pageClass").toString()));
}

void TfrmConfiguration::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Close"), this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  // The page is refreshed only when SubmitChanges returns true; otherwise it is left as it is.
  miSubmitChanges = view->addAction(QStringLiteral("&Submit Changes"), this, [this] {
    if (fCurrentPage && fCurrentPage->SubmitChanges()) fCurrentPage->Refresh(true);
  });
  miSubmitChanges->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  view->addSeparator();
  miRefresh = view->addAction(QStringLiteral("&Refresh"), this, &TfrmConfiguration::RefreshAll);
  miRefresh->setShortcut(QKeySequence(Qt::Key_F5));

  QMenu* connection = menuBar()->addMenu(QStringLiteral("Connection"));
  // Every connection change runs through RunConnectionCommand, so after the switch all pages are
  // dropped and the whole window is refreshed.
  connection->addAction(QStringLiteral("Local"), this, [this] {
    RunConnectionCommand([this] {
      if (fTray) fTray->ConnectLocal();
    });
  });
  miRemoteServer = connection->addMenu(QStringLiteral("Remote Server"));
  miRemoteServer->addAction(QStringLiteral("New"), this, [this] {
    RunConnectionCommand([this] {
      if (fTray) fTray->NewRemoteServer();
    });
  });
  miRemoteServer->addSeparator();
  connection->addSeparator();
  connection->addAction(QStringLiteral("Set Session Data Path..."), this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select data path:"));
    // An empty result means the folder dialog was cancelled, and the stored path is then left
    // alone. Clearing the path has its own command.
    if (!folder.isEmpty()) gSondelSettings->SetSessionDataPath(folder);
  });
  connection->addAction(QStringLiteral("Clear Session Data Path"), this,
                        [] { gSondelSettings->SetSessionDataPath(QString()); });
  connection->addSeparator();
  connection->addAction(QStringLiteral("Add Nodecase Receiver"), this, [this] {
    TNodecaseReceiverAdd dialog(this);
    dialog.exec();
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  miContents = help->addAction(QStringLiteral("&Contents"), this, [] { ShowHelpContext(101); });
  miContents->setShortcut(QKeySequence::HelpContents);
  help->addSeparator();
  help->addAction(QStringLiteral("&About"), this, [this] {
    if (fTray) fTray->About();
  });
  help->addSeparator();
  // UpdatePageActions sets the action objects themselves, so these page commands are hidden in
  // this menu too while their classes are unregistered.
  help->addAction(miConfigCheck);
  help->addAction(actDebugView);
}

void TfrmConfiguration::CreateExplorer() {
  sctReceivers = ebControl->AddSection(QStringLiteral("sctReceivers"), QStringLiteral("Receivers"));
  // The receivers section is filled lazily: expanding or collapsing it asks the service again.
  connect(sctReceivers, &TExplorerSection::ExpandedChanged, this, [this] { RebuildReceivers(); });
  connect(sctReceivers, &TExplorerSection::ItemClicked, this, [this](TExplorerItem* item) {
    // Only receiver items react here. The receiver-list item carries its own action and opens its
    // page through that action.
    if (item->Action() == actConfigReceiver) ReceiverItemClick(item);
  });
  sctDataLogging = ebControl->AddSection(QStringLiteral("sctDataLogging"), QStringLiteral("Data Logging"));
  for (QAction* action : {actViewDataLive, actViewDataLocal, actLogStatus, actConfigLog})
    sctDataLogging->AddItem(action, action->icon());
  sctChartLegend = ebControl->AddSection(QStringLiteral("sctChartLegend"), QStringLiteral("Chart Legend"));
  sctChartLegend->setMinimumHeight(150);
  // Created hidden; nothing in this class shows it.
  sctChartLegend->hide();
  sctAlarms = ebControl->AddSection(QStringLiteral("sctAlarms"), QStringLiteral("Alarms"));
  for (QAction* action : {actAlarmStatus, actViewAlarmHistory, actConfigAlarm})
    sctAlarms->AddItem(action, action->icon());
  sctReporting = ebControl->AddSection(QStringLiteral("sctReporting"), QStringLiteral("Reports"));
  for (QAction* action : {actReportSelector, actExportToExcel, actExportToCSV, actAuditTrail})
    sctReporting->AddItem(action, action->icon());
  // A section whose commands have no pages yet would be an empty box.
  const auto anyVisible = [](TExplorerSection* section) {
    for (TExplorerItem* item : section->Items())
      if (item->Action()->isVisible()) return true;
    return false;
  };
  // Must run before the checks below, which read each action's visibility.
  UpdatePageActions();
  sctDataLogging->setVisible(anyVisible(sctDataLogging));
  sctAlarms->setVisible(anyVisible(sctAlarms));
  sctReporting->setVisible(anyVisible(sctReporting));
}

// The parts are simply concatenated. Class "TframeReceiverSet", number 3 and item "Dock A" give
// "TframeReceiverSet3Dock A". So each receiver gets its own page, while pages with an empty item
// get one page per class and number.
QString TfrmConfiguration::PageKey(const QString& pageClass, int pageNumber, const QString& itemKey) {
  return pageClass + QString::number(pageNumber) + itemKey;
}

// Linear search; the first entry with that key wins.
TframeBase* TfrmConfiguration::CachedPage(const QString& key) const {
  for (const auto& entry : fPages)
    if (entry.first == key) return entry.second;
  return nullptr;
}

// The update timer is held off while a page is built or switched, so no refresh reaches a
// half-set-up page. For an empty or unregistered class nothing is built and nullptr is returned.
TframeBase* TfrmConfiguration::ShowFrame(const QString& pageClass, int pageNumber, const QString& itemKey,
                                         bool activate) {
  tmrUpdateView->stop();
  if (pageClass.isEmpty() || !IsFrameClassRegistered(pageClass)) {
    if (!fCloseRequested) tmrUpdateView->start();
    return nullptr;
  }
  const QString key = PageKey(pageClass, pageNumber, itemKey);
  TframeBase* page = CachedPage(key);
  if (!page) {
    page = CreateFrame(pageClass, pnlPages);
    // The page is built hidden and sized to the page area, with its status bar and desktop set
    // before Initialize runs.
    page->hide();
    page->setObjectName(key);
    page->SetStatusBar(sbStatus);
    page->SetDesktop(this);
    page->setGeometry(pnlPages->rect());
    bool ready = true;
    try {
      // A receiver page learns its receiver name before Initialize. For other page numbers the
      // item key only goes into the cache key.
      if (pageNumber == pnReceiver) page->SetItemName(itemKey);
      page->Initialize();
    } catch (...) {
      // A page that failed to set up is still shown, but not kept.
      ready = false;
    }
    // A page whose setup threw is still returned and may be activated. Because it is not cached,
    // the next call for the same key builds a fresh one.
    if (ready) fPages.append({key, page});
  }
  if (activate) {
    // A page waiting to be flipped to is the one on top: it is current before another replaces it.
    if (fFlipPage) PageFlipTick();
    const QString previousCaption = CaptionText();
    SetCaptionText(page->GetCaption());
    // Example: page A is current and A->CanHide() returns false. Asking for B then leaves A
    // current and restores A's caption, while B stays built and cached. With activate false, the
    // caption and the current page are not touched.
    if (page != fCurrentPage) {
      if (!fCurrentPage) {
        page->Activate();
        fCurrentPage = page;
      } else if (fCurrentPage->CanHide()) {
        page->Activate();
        fCurrentPage = page;
      } else {
        // The old page stays, so does its caption.
        SetCaptionText(previousCaption);
      }
    }
  }
  tmrUpdateView->start();
  return page;
}

// If the removed page is fCurrentPage or fFlipPage, that pointer is cleared too, so the window
// keeps no pointer to a page it no longer owns. Returns false for a page that is not in the cache.
bool TfrmConfiguration::RemoveFromCache(TframeBase* page) {
  for (int i = 0; i < fPages.size(); ++i)
    if (fPages[i].second == page) {
      fPages.removeAt(i);
      if (fCurrentPage == page) fCurrentPage = nullptr;
      if (fFlipPage == page) fFlipPage = nullptr;
      return true;
    }
  return false;
}

// Only records the page. One second later PageFlipTick makes it current, or sooner if ShowFrame
// activates another page first. A second call before then replaces the first.
void TfrmConfiguration::FlipToPage(TframeBase* page) {
  fFlipPage = page;
  tmrPageFlip->start();
}

// Makes the queued page current without calling Activate or changing the caption.
void TfrmConfiguration::PageFlipTick() {
  tmrPageFlip->stop();
  if (fFlipPage) fCurrentPage = fFlipPage;
  fFlipPage = nullptr;
}

// The cache is emptied before any page is finalized, so anything reached from Finalize finds no
// cached pages. Afterwards the caption strip is blank.
void TfrmConfiguration::ResetPages() {
  fCurrentPage = nullptr;
  fFlipPage = nullptr;
  const auto pages = std::exchange(fPages, {});
  for (const auto& entry : pages) {
    entry.second->Finalize();
    delete entry.second;
  }
  SetCaptionText(QString());
}

QString TfrmConfiguration::CaptionText() const { return lblCaption->text(); }

void TfrmConfiguration::SetCaptionText(const QString& text) { lblCaption->setText(text); }

// Order: receivers first, then the tray's status check, then the title and commands from its
// result, then the current page and its caption, then the commands that depend on Excel or a local
// service, and last the server history menu.
void TfrmConfiguration::RefreshAll() {
  RebuildReceivers();
  if (fTray) {
    // The tray's check runs with it, so tray and window agree.
    fTray->UpdateServiceStatus(gSondelSettings->ServiceIP());
    // fConnected follows the tray's state after its check; with no tray it is false.
    fConnected = fTray->State() == TfrmSysTray::csConnected;
  } else {
    fConnected = false;
  }
  ShowConnectionState(fConnected);
  if (fCurrentPage) {
    fCurrentPage->Refresh(true);
    SetCaptionText(fCurrentPage->GetCaption());
  }
  actExportToExcel->setEnabled(ExcelAvailable());
  actConfigLog->setEnabled(gSondelSettings->IsLocal());
  actConfigAlarm->setEnabled(gSondelSettings->IsLocal());
  BuildServerHistory();
}

// Three titles: a missing connection and a networked connection both show the service address,
// while a local connection names none.
void TfrmConfiguration::ShowConnectionState(bool connected) {
  const QString address = gSondelSettings->ServiceIP();
  if (!connected)
    setWindowTitle(QStringLiteral("Sondel Desktop (No connection to ") + address + QLatin1Char(')'));
  else if (gSondelSettings->IsNetworked())
    setWindowTitle(QStringLiteral("Sondel Desktop (Connected to ") + address + QLatin1Char(')'));
  else
    setWindowTitle(QStringLiteral("Sondel Desktop (Connected locally)"));
  // Logging Status stays open to say there is no connection.
  actAlarmStatus->setEnabled(connected);
  actViewDataLive->setEnabled(connected);
  actViewAlarmHistory->setEnabled(connected);
  // The receivers section is hidden altogether while disconnected.
  sctReceivers->setVisible(connected);
}

void TfrmConfiguration::ServiceStatusChanged() {
  // Receivers are rebuilt only on the change from disconnected to connected. Every cached page,
  // shown or not, is told of the change.
  const bool was = fConnected;
  fConnected = fTray && fTray->State() == TfrmSysTray::csConnected;
  ShowConnectionState(fConnected);
  // Back again: the receivers may have changed while it was away.
  if (fConnected && !was) RebuildReceivers();
  for (const auto& entry : std::as_const(fPages)) entry.second->ServiceStatusChanged();
}

// The page is first fetched without activating it, so it is built and cached but not made current.
// StartLiveView is called by name, and only a true result activates the page. If the page lacks
// that method, live stays false and the current page is unchanged.
void TfrmConfiguration::ViewDataLive() {
  const QString pageClass = actViewDataLive->property("pageClass").toString();
  TframeBase* page = ShowFrame(pageClass, pnLiveChart, QString(), false);
  if (!page) return;
  bool live = false;
  QMetaObject::invokeMethod(page, "StartLiveView", Q_RETURN_ARG(bool, live));
  if (live) ShowFrame(pageClass, pnLiveChart, QString(), true);
}

// The expanded state follows whether any receiver is listed, even when the list is unchanged.
void TfrmConfiguration::RebuildReceivers() {
  QStringList lines;
  gTcpClient->GetReceiverList(lines);
  const QList<TReceiverEntry> receivers = ParseReceivers(lines);
  if (!receivers.isEmpty()) {
    const QSignalBlocker block(sctReceivers);  // expanding must not rebuild again
    sctReceivers->SetExpanded(true);
  } else {
    const QSignalBlocker block(sctReceivers);
    sctReceivers->SetExpanded(false);
  }
  // Names too: another server may have as many receivers under other names.
  if (lines == fReceiverLines && fReceiversListed) return;
  // Items are rebuilt only when the lines differ or StartView has cleared fReceiversListed.
  // fClickedItem is cleared because the items it could point at are about to be removed.
  fReceiverLines = lines;
  fReceiversListed = true;
  fClickedItem = nullptr;
  sctReceivers->Clear();
  for (const TReceiverEntry& receiver : receivers) {
    TExplorerItem* item = sctReceivers->AddItem(actConfigReceiver, ExplorerImage(ReceiverImageIndex(receiver.Type)),
                                                receiver.Name, receiver.Type);
    item->setToolTip(QString());
  }
  // The receiver-list entry always comes last, even when no receivers are listed.
  sctReceivers->AddItem(actConfigureReceiverList, ExplorerImage(3));
}

// The item's text is its receiver name and is part of the page key, so each receiver keeps its own
// cached page. The name is set again here because a cached page skips the setup in ShowFrame. The
// type comes from the item's tag, narrowed to 8 bits.
void TfrmConfiguration::ReceiverItemClick(TExplorerItem* item) {
  const QString name = item->text();
  TframeBase* page = ShowFrame(actConfigReceiver->property("pageClass").toString(), pnReceiver, name, true);
  if (!page) return;
  QMetaObject::invokeMethod(page, "ShowFirstPage");  // the receiver page's summary tab
  page->SetReceiverType(quint8(item->Tag()));
  page->SetItemName(name);
  SetCaptionText(page->GetCaption());
  page->Refresh(true);
}

void TfrmConfiguration::BuildServerHistory() {
  // The callback takes an address and runs the tray's switch to it through RunConnectionCommand.
  RemoteServerListMenu(miRemoteServer, [this](const QString& address) {
    RunConnectionCommand([this, address] {
      if (fTray) fTray->RemoteServerItemClick(address);
    });
  });
}

// The local object's destructor restores the cursor, so it is undone even if the command throws;
// in that case the pages are not reset. After the command all pages are dropped, so later pages
// are built against the new connection.
void TfrmConfiguration::RunConnectionCommand(const std::function<void()>& command) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  command();
  ResetPages();
  RefreshAll();
}

// Clears a pending close and restarts the update timer. Clearing fReceiversListed forces a
// receiver rebuild even if the service lists the same lines as before.
void TfrmConfiguration::StartView() {
  fCloseRequested = false;
  tmrUpdateView->start();
  fReceiversListed = false;
  RefreshAll();
  setWhatsThis(QString());
}

// A close deferred by closeEvent is carried out here. fBusy keeps a tick from refreshing while
// another refresh is still running. The helper struct clears it on every exit, including an
// exception.
void TfrmConfiguration::UpdateViewTick() {
  if (fCloseRequested) {
    close();
    return;
  }
  if (fBusy) return;
  fBusy = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{fBusy};
  if (fCurrentPage) fCurrentPage->Refresh(false);
}

// Guarded by fDataLogMenu, so a second call adds nothing, and turning standalone off keeps the
// added menus. Quit goes into the first menu (File) and Data Log goes before the last (Help), as
// CreateMenus built them.
void TfrmConfiguration::SetStandalone(bool standalone) {
  fStandalone = standalone;
  if (!standalone || fDataLogMenu) return;
  // The tray's own commands, for desktops without a notification area.
  QMenu* file = menuBar()->actions().first()->menu();
  file->addSeparator();
  fQuitAction = file->addAction(QStringLiteral("&Quit"), this, [this] {
    if (fTray) fTray->Quit();
  });
  fQuitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  fDataLogMenu = new QMenu(QStringLiteral("&Data Log"), this);
  fDataLogMenu->setObjectName(QStringLiteral("DataLog1"));
  menuBar()->insertMenu(menuBar()->actions().last(), fDataLogMenu);
  fDataLogMenu->addAction(QStringLiteral("&Start"), this, [this] {
    if (fTray) fTray->DatalogStart();
  });
  fDataLogMenu->addAction(QStringLiteral("S&top"), this, [this] {
    if (fTray) fTray->DatalogStop();
  });
  fDataLogMenu->addSeparator();
  fDataLogMenu->addAction(QStringLiteral("Status"), this, [this] {
    if (fTray) fTray->DatalogStatus();
  });
}

// fQuitting skips the unsaved-edit and standalone prompts in closeEvent, and clearing fBusy keeps
// the close from being deferred.
void TfrmConfiguration::CloseForQuit() {
  fQuitting = true;
  fBusy = false;
  ResetPages();
  close();
}

// Checks run in order: unsaved edits on the current page, then the standalone confirmation, then a
// running refresh. Only when all pass is the close accepted.
void TfrmConfiguration::closeEvent(QCloseEvent* event) {
  if (!fQuitting && fCurrentPage && !fCurrentPage->ResolveUnsavedEdits()) {
    // Cancel (or a refused save): the window stays as it was, with the edits.
    event->ignore();
    if (isMinimized()) showNormal();
    return;
  }
  if (fStandalone && !fQuitting) {
    // Without a tray icon nothing would be left to reopen the window.
    event->ignore();
    // The event is refused either way. On Yes the tray's Quit is queued, and the copied guarded
    // pointer skips it if the tray is gone by then.
    if (MessageDlg(QStringLiteral("There is no system tray icon to return to.\r\nQuit Sondel Desktop?"), mtConfirmation,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
        fTray)
      QTimer::singleShot(0, fTray, [tray = fTray] {
        if (tray) tray->Quit();
      });
    return;
  }
  // During a refresh the window is hidden and the close is left to the next UpdateViewTick.
  if (fBusy) {
    fCloseRequested = true;
    hide();
    event->ignore();
    return;
  }
  tmrUpdateView->stop();
  tmrPageFlip->stop();
  event->accept();
  // The window frees itself once closed, and its destructor finalizes the cached pages.
  deleteLater();
}

// Minimizing closes the window unless it is standalone. The close is queued so the state change
// completes first, and it still passes through closeEvent's checks.
void TfrmConfiguration::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !fStandalone)
    QTimer::singleShot(0, this, &QWidget::close);  // the tray icon stays
}

// The stored splitter width is applied each time the window is activated.
bool TfrmConfiguration::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) ApplySplitterSetting();
  return QMainWindow::event(event);
}

// Example: a stored 220 in a 750-pixel splitter with a 4-pixel handle gives sizes 220 and 526. A
// stored 0, or a width not smaller than the splitter, changes nothing.
void TfrmConfiguration::ApplySplitterSetting() {
  const int left = gSondelSettings->SplitterSetting();
  const int total = fSplitter->width();
  if (left > 0 && total > left) fSplitter->setSizes({left, total - left - fSplitter->handleWidth()});
}

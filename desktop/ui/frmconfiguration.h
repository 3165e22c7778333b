#pragma once
// The desktop window: navigation bar on the left, one page at a time on the right
// under a caption strip, status bar below. Pages are created on first use and kept
// in a cache keyed by page class name, page number and item key.
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include "desktop/ui/pagenumbers.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class TExplorerBar;
class TExplorerItem;
class TExplorerSection;
class TStatusPanels;
class TframeBase;
class TfrmSysTray;

class TfrmConfiguration : public QMainWindow {
  Q_OBJECT
 public:
  // tray: the controller that owns the connection commands (may be nullptr).
  explicit TfrmConfiguration(TfrmSysTray* tray, QWidget* parent = nullptr);
  ~TfrmConfiguration() override;

  // Returns the page (cached or new), or nullptr for an unknown page class.
  TframeBase* ShowFrame(const QString& pageClass, int pageNumber, const QString& itemKey, bool activate);
  template <class T>
  T* ShowFrame(int pageNumber, const QString& itemKey, bool activate) {
    return qobject_cast<T*>(
        ShowFrame(QString::fromLatin1(T::staticMetaObject.className()), pageNumber, itemKey, activate));
  }
  void FlipToPage(TframeBase* page);
  void ResetPages();
  void RefreshAll();
  void StartView();
  // Removes a page from the cache without freeing it (the caller owns it then).
  bool RemoveFromCache(TframeBase* page);

  static QString PageKey(const QString& pageClass, int pageNumber, const QString& itemKey);
  TframeBase* CachedPage(const QString& key) const;
  int CachedPageCount() const { return fPages.size(); }
  TframeBase* CurrentPage() const { return fCurrentPage; }
  QString CaptionText() const;
  void SetCaptionText(const QString& text);
  TStatusPanels* StatusBar() const { return sbStatus; }
  TExplorerBar* ExplorerBar() const { return ebControl; }
  bool Connected() const { return fConnected; }
  QWidget* ContentPanel() const { return pnlContent; }

  // Without a tray icon the window is the program's only face: it carries the
  // tray's commands and closing it quits the program (after asking).
  void SetStandalone(bool standalone);
  bool Standalone() const { return fStandalone; }
  // The shared check saw the service change: title, commands and pages follow at once.
  void ServiceStatusChanged();
  // Closes without questions (program quit).
  void CloseForQuit();

  // Actions of the navigation bar and menus (names as in the page table).
  QAction* actViewDataLive;
  QAction* actViewDataLocal;
  QAction* actLogStatus;
  QAction* actConfigLog;
  QAction* actConfigReceiver;
  QAction* actViewAlarmHistory;
  QAction* actConfigAlarm;
  QAction* actAlarmStatus;
  QAction* actExportToExcel;
  QAction* actReportSelector;
  QAction* actDebugView;
  QAction* actConfigureReceiverList;
  QAction* actExportToCSV;
  QAction* actAuditTrail;
  QAction* miConfigCheck;
  QAction* miContents;
  QAction* miSubmitChanges;
  QAction* miRefresh;
  QMenu* miRemoteServer;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateExplorer();
  QAction* MakePageAction(const char* name, const QString& caption, int image, const QString& pageClass,
                          TPageNumber pageNumber, bool visible = true);
  void UpdatePageActions();
  void RebuildReceivers();
  // "View Live Data": the chart page in live mode, shown once it has data.
  void ViewDataLive();
  void BuildServerHistory();
  void RunConnectionCommand(const std::function<void()>& command);
  void ReceiverItemClick(TExplorerItem* item);
  void UpdateViewTick();
  void PageFlipTick();
  void ApplySplitterSetting();
  void ShowConnectionState(bool connected);

  QList<QPair<QString, TframeBase*>> fPages;  // owned pages
  TframeBase* fCurrentPage = nullptr;
  TframeBase* fFlipPage = nullptr;
  QStringList fReceiverLines;  // as the service listed them last
  bool fReceiversListed = false;
  bool fBusy = false;
  bool fCloseRequested = false;
  bool fConnected = false;
  bool fStandalone = false;
  bool fQuitting = false;
  bool fSplitterApplied = false;
  QPointer<TfrmSysTray> fTray;
  QString fHelpFile;
  TExplorerItem* fClickedItem = nullptr;

  QSplitter* fSplitter;
  TExplorerBar* ebControl;
  TExplorerSection* sctReceivers;
  TExplorerSection* sctDataLogging;
  TExplorerSection* sctChartLegend;
  TExplorerSection* sctAlarms;
  TExplorerSection* sctReporting;
  QWidget* pnlContent;
  QWidget* pnlPages;
  QLabel* lblCaption;
  TStatusPanels* sbStatus;
  QTimer* tmrUpdateView;
  QTimer* tmrPageFlip;
  QMenu* fDataLogMenu = nullptr;
  QAction* fQuitAction = nullptr;
};

// The desktop window's page framework: cache keys and reuse, the change check,
// status texts, failed set-up, reset, the receivers section and the caption.
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/framebase.h"
#include "desktop/ui/frameclasses.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/statuspanels.h"

#include <QAction>
#include <QPointer>
#include <QtTest>
#include <stdexcept>

namespace {
// A page that records the contract calls it receives.
class TRecordingPage : public TframeBase {
 public:
  using TframeBase::TframeBase;
  // The caption carries the objectName, so tests can compare the window's caption text with the
  // page they expect to be current.
  QString GetCaption() override { return QStringLiteral("Recording ") + objectName(); }
  // Base set-up runs before the call is recorded and before any throw, so a failing page has
  // already done the base part of Initialize.
  void Initialize() override {
    TframeBase::Initialize();
    Calls << QStringLiteral("Initialize");
    // FailInitialize is static and shared by every recording page; init resets it to false before
    // each test.
    if (FailInitialize) throw std::runtime_error("set-up failed");
  }
  // Does not call the base Finalize; it only records the call and bumps the counter FinalizeCount
  // points at.
  void Finalize() override {
    Calls << QStringLiteral("Finalize");
    *FinalizeCount += 1;
  }
  bool Activate() override {
    Calls << QStringLiteral("Activate");
    return TframeBase::Activate();
  }
  void Refresh(bool full) override {
    Calls << (full ? QStringLiteral("Refresh(true)") : QStringLiteral("Refresh(false)"));
    // The hook lets a test run its own code inside a refresh, which is how a test closes the
    // window during a periodic update.
    if (OnRefresh) OnRefresh();
  }
  std::function<void()> OnRefresh;
  // Returns SubmitResult, false unless a test sets it, so by default a submit counts as failed.
  bool SubmitChanges() override {
    Calls << QStringLiteral("SubmitChanges");
    return SubmitResult;
  }
  // Contract calls in the order received; tests clear it to check only the calls a later step
  // causes.
  QStringList Calls;
  bool SubmitResult = false;
  static inline bool FailInitialize = false;
  // One counter for all pages, so a test that finalizes several pages reads a single total; being
  // static, it keeps its value across tests and must be reset.
  static inline int FinalizeStore = 0;
  int* FinalizeCount = &FinalizeStore;
};

// Registers a factory under the given class name, so ShowFrame with that name builds a
// TRecordingPage owned by the given widget.
template <const char* Name>
void RegisterRecording() {
  RegisterFrameClass(QString::fromLatin1(Name),
                     [](QWidget* owner) -> TframeBase* { return new TRecordingPage(owner); });
}

// Two names match desktop page classes; the tests static_cast pages of these names to
// TRecordingPage, so these registrations, made after RegisterDesktopPages, must be the ones
// ShowFrame uses.
constexpr char kDataView[] = "TfrmDataView";
constexpr char kReceiverSet[] = "TframeReceiverSet";
constexpr char kPageA[] = "TTestPageA";
constexpr char kPageB[] = "TTestPageB";

// An unchecked cast: only valid for pages built by the recording factories above.
TRecordingPage* Rec(TframeBase* page) { return static_cast<TRecordingPage*>(page); }
}  // namespace

class TestPageFramework : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test: a fresh environment, page registrations and a new window, with the
  // failure flag cleared.
  void init() {
    fEnv = std::make_unique<TUiTestEnvironment>();
    RegisterDesktopPages();
    RegisterRecording<kDataView>();
    RegisterRecording<kReceiverSet>();
    RegisterRecording<kPageA>();
    RegisterRecording<kPageB>();
    TRecordingPage::FailInitialize = false;
    fWindow = new TfrmConfiguration(nullptr);
  }
  void cleanup() {
    // fWindow is a QPointer, so when a test has already destroyed the window this deletes a null
    // pointer, which does nothing.
    delete fWindow.data();
    fEnv.reset();
  }

  // Page objectNames are the class name followed by the page number; stored-data view uses number
  // 9 and CSV export number 6, so the same class gives two separate cached pages.
  void storedAndExportViewsUseTheirOwnPages() {
    fWindow->actViewDataLocal->trigger();
    TframeBase* viewing = fWindow->CurrentPage();
    QVERIFY(viewing);
    QCOMPARE(viewing->objectName(), QStringLiteral("TfrmDataView9"));
    fWindow->actExportToCSV->trigger();
    TframeBase* exporting = fWindow->CurrentPage();
    QCOMPARE(exporting->objectName(), QStringLiteral("TfrmDataView6"));
    QVERIFY(exporting != viewing);
    fWindow->actExportToExcel->trigger();
    // Excel export asks for the same class and number as CSV export, so the cache hands back the
    // same page.
    QCOMPARE(fWindow->CurrentPage(), exporting);  // same class and number: the same page
    fWindow->actViewDataLocal->trigger();
    QCOMPARE(fWindow->CurrentPage(), viewing);
    QCOMPARE(fWindow->CachedPageCount(), 2);
    // Showing a cached page again does not call Initialize a second time.
    QCOMPARE(Rec(viewing)->Calls.count(QStringLiteral("Initialize")), 1);
  }

  // For receiver pages the cache key and objectName also carry the item key, giving
  // "TframeReceiverSet8North"; the same key returns the same page and "South" gets its own.
  void receiversOfOneNameShareAPage() {
    TframeBase* north =
        fWindow->ShowFrame(QString::fromLatin1(kReceiverSet), pnReceiver, QStringLiteral("North"), true);
    QCOMPARE(north->objectName(), QStringLiteral("TframeReceiverSet8North"));
    QCOMPARE(north->ItemName(), QStringLiteral("North"));
    QCOMPARE(fWindow->ShowFrame(QString::fromLatin1(kReceiverSet), pnReceiver, QStringLiteral("North"), true), north);
    TframeBase* south =
        fWindow->ShowFrame(QString::fromLatin1(kReceiverSet), pnReceiver, QStringLiteral("South"), true);
    QVERIFY(south != north);
    // Only receiver pages take the item key as their item name.
    TframeBase* other = fWindow->ShowFrame(QString::fromLatin1(kPageA), 3, QStringLiteral("North"), false);
    QCOMPARE(other->ItemName(), QString());
    // North, South and the page-A entry are three distinct keys, so three pages are cached.
    QCOMPARE(fWindow->CachedPageCount(), 3);
  }

  // Both an empty class name and an unregistered one give nullptr and leave the cache empty.
  void unknownPageClassGivesNoPage() {
    QCOMPARE(fWindow->ShowFrame(QString(), 1, QString(), true), nullptr);
    QCOMPARE(fWindow->ShowFrame(QStringLiteral("TframeNotBuilt"), 1, QString(), true), nullptr);
    QCOMPARE(fWindow->CachedPageCount(), 0);
  }

  // Cancel on the unsaved-changes question keeps page A current and modified; page B is still
  // built and cached but never activated.
  void changeCheckCancelKeepsThePage() {
    TMessageDlgRecorder boxes;
    auto* a = Rec(fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true));
    a->SetModified(true);
    boxes.Answer(QMessageBox::Cancel);
    auto* b = Rec(fWindow->ShowFrame(QString::fromLatin1(kPageB), 1, QString(), true));
    QVERIFY(b);  // created and cached, but not shown
    QCOMPARE(fWindow->CurrentPage(), a);
    QCOMPARE(fWindow->CaptionText(), a->GetCaption());
    QVERIFY(a->Modified());
    QVERIFY(!b->Calls.contains(QStringLiteral("Activate")));
    QCOMPARE(boxes.Calls.size(), 1);
    // The question text uses a CR LF line break, and Save is the default button.
    QCOMPARE(boxes.Calls[0].Text,
             QStringLiteral("Changes have been made on this screen that are not saved yet.\r\nSave them now?"));
    QCOMPARE(boxes.Calls[0].Buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(boxes.Calls[0].DefaultButton, QMessageBox::Save);
  }

  // Discard refreshes the modified page without a full reload, clears its modified flag, then
  // switches and activates page B.
  void changeCheckDiscardReloadsAndSwitches() {
    TMessageDlgRecorder boxes;
    auto* a = Rec(fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true));
    a->SetModified(true);
    a->Calls.clear();
    boxes.Answer(QMessageBox::Discard);
    auto* b = Rec(fWindow->ShowFrame(QString::fromLatin1(kPageB), 1, QString(), true));
    QCOMPARE(fWindow->CurrentPage(), b);
    QCOMPARE(a->Calls, QStringList{QStringLiteral("Refresh(false)")});
    QVERIFY(!a->Modified());
    QVERIFY(b->Calls.contains(QStringLiteral("Activate")));
    QCOMPARE(fWindow->CaptionText(), b->GetCaption());
    // Without changes no question is asked.
    fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true);
    QCOMPARE(boxes.Calls.size(), 1);
  }

  // Panel indexes run 0 to 2; writing to index 3 is ignored and adds no panel.
  void statusTextGoesToTheWindowsPanel() {
    TframeBase* page = fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true);
    page->SetStatusText(2, QStringLiteral("Settings Saved"));
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Settings Saved"));
    page->SetStatusText(3, QStringLiteral("beyond the panels"));
    QCOMPARE(fWindow->StatusBar()->PanelCount(), 3);
    // A page with no parent window sends its status text nowhere and must not throw.
    TRecordingPage loose;  // a page without a window writes nowhere, and does not fail
    loose.SetStatusText(2, QStringLiteral("lost"));
    QCOMPARE(fWindow->StatusBar()->PanelText(2), QStringLiteral("Settings Saved"));
  }

  // When Initialize throws, the page is still returned and shown but is not cached, so the next
  // request builds a new one.
  void failedSetUpIsShownButNotKept() {
    TRecordingPage::FailInitialize = true;
    TframeBase* page = fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true);
    QVERIFY(page);
    QCOMPARE(fWindow->CurrentPage(), page);
    QCOMPARE(fWindow->CachedPageCount(), 0);
  }

  void resetFinalizesEveryPage() {
    // The static counter survives from earlier tests, so it is zeroed before counting these two
    // pages.
    TRecordingPage::FinalizeStore = 0;
    fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true);
    QPointer<TframeBase> b = fWindow->ShowFrame(QString::fromLatin1(kPageB), 1, QString(), true);
    // Reset finalizes each cached page, deletes it (the QPointer to B goes null), and clears the
    // current page and caption.
    fWindow->ResetPages();
    QCOMPARE(TRecordingPage::FinalizeStore, 2);
    QVERIFY(b.isNull());
    QCOMPARE(fWindow->CurrentPage(), nullptr);
    QCOMPARE(fWindow->CaptionText(), QString());
    QCOMPARE(fWindow->CachedPageCount(), 0);
  }

  // A failed submit causes only SubmitChanges; a successful one is followed by a full
  // Refresh(true).
  void submitRefreshesOnlyOnSuccess() {
    auto* page = Rec(fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true));
    page->Calls.clear();
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(page->Calls, QStringList{QStringLiteral("SubmitChanges")});
    page->SubmitResult = true;
    page->Calls.clear();
    fWindow->miSubmitChanges->trigger();
    QCOMPARE(page->Calls, (QStringList{QStringLiteral("SubmitChanges"), QStringLiteral("Refresh(true)")}));
  }

  // Page B is built without being shown; FlipToPage makes it current later, hence QTRY, and does
  // not call Activate.
  void flipMakesTheShownPageCurrent() {
    TframeBase* a = fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true);
    TframeBase* b = fWindow->ShowFrame(QString::fromLatin1(kPageB), 1, QString(), false);
    QCOMPARE(fWindow->CurrentPage(), a);
    fWindow->FlipToPage(b);
    QTRY_COMPARE_WITH_TIMEOUT(fWindow->CurrentPage(), b, 10000);
    QVERIFY(!Rec(b)->Calls.contains(QStringLiteral("Activate")));
  }

  void receiversSectionFollowsTheService() {
    // The scripted reply is OK, then name and number pairs, then END and a status line; each
    // number becomes the item's tag.
    fEnv->Service.SetReply(
        QStringLiteral("RCVRS "),
        {QStringLiteral("OK"), QStringLiteral("North"), QStringLiteral("1"), QStringLiteral("Lab"), QStringLiteral("2"),
         QStringLiteral("Roof"), QStringLiteral("5"), QStringLiteral("END"), QStringLiteral("200 Ok")});
    fWindow->StartView();
    TExplorerSection* section = fWindow->ExplorerBar()->Section(QStringLiteral("sctReceivers"));
    QVERIFY(section);
    QStringList captions;
    QList<int> tags;
    for (TExplorerItem* item : section->Items()) {
      captions << item->text();
      tags << item->Tag();
    }
    // The three receivers are followed by a fixed "Configure Receivers" item.
    QCOMPARE(captions, (QStringList{QStringLiteral("North"), QStringLiteral("Lab"), QStringLiteral("Roof"),
                                    QStringLiteral("Configure Receivers")}));
    QCOMPARE(tags.mid(0, 3), (QList<int>{1, 2, 5}));
    QVERIFY(section->Expanded());
    // Without a tray controller nothing checks the service: the window says so.
    QCOMPARE(fWindow->windowTitle(), QStringLiteral("Sondel Desktop (No connection to 127.0.0.1)"));

    // Another server with as many receivers: its own names are shown.
    fEnv->Service.SetReply(
        QStringLiteral("RCVRS "),
        {QStringLiteral("OK"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("1"),
         QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("END"), QStringLiteral("200 Ok")});
    // Same receiver count, other names: the section must show the new names, not keep the old
    // items.
    fWindow->RefreshAll();
    QCOMPARE(section->Items().first()->text(), QStringLiteral("A"));
    fEnv->Service.SetReply(
        QStringLiteral("RCVRS "),
        {QStringLiteral("OK"), QStringLiteral("North"), QStringLiteral("1"), QStringLiteral("Lab"), QStringLiteral("2"),
         QStringLiteral("Roof"), QStringLiteral("5"), QStringLiteral("END"), QStringLiteral("200 Ok")});
    // Restores the first list so the click below opens North.
    fWindow->RefreshAll();

    // A receiver click opens its page with the item's type and name.
    auto* north = section->Items().first();
    // The click opens the receiver page keyed by number 8 and the name, takes its receiver type
    // from the item's tag (1), and refreshes it fully.
    north->click();
    TframeBase* page = fWindow->CurrentPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("TframeReceiverSet8North"));
    QCOMPARE(int(page->ReceiverType()), 1);
    QVERIFY(Rec(page)->Calls.contains(QStringLiteral("Refresh(true)")));
  }

  // The window title names whatever service address the settings hold.
  void captionNamesARemoteService() {
    gSondelSettings->SetServiceIP(QStringLiteral("10.1.2.3"));
    fWindow->RefreshAll();
    QCOMPARE(fWindow->windowTitle(), QStringLiteral("Sondel Desktop (No connection to 10.1.2.3)"));
    // Without a tray controller the window counts as not connected.
    QVERIFY(!fWindow->Connected());
    QVERIFY(!fWindow->actAlarmStatus->isEnabled());
  }

  // Closing the window from inside a periodic refresh must only hide it; the window is destroyed
  // on the following tick.
  void closeDuringAnUpdateWaitsForTheNextTick() {
    auto* page = Rec(fWindow->ShowFrame(QString::fromLatin1(kPageA), 1, QString(), true));
    fWindow->show();
    // The page's periodic refresh closes the window (as a message box's loop might let the user do).
    bool closedDuringTick = false;
    QTimer* update = nullptr;
    // Finds the window's update timer by its 60000 ms interval; the last such timer found is used.
    for (QTimer* timer : fWindow->findChildren<QTimer*>())
      if (timer->interval() == 60000) update = timer;
    QVERIFY(update);
    page->OnRefresh = [&] {
      if (closedDuringTick) return;
      closedDuringTick = true;
      fWindow->close();
      // setInterval on a running QTimer restarts it, so the next tick is a minute away while the
      // test checks the window.
      update->setInterval(60000);  // hold the next tick back
    };
    // Shortens the interval so the first tick, and the close inside it, come within milliseconds.
    update->setInterval(20);
    update->start();
    QTRY_VERIFY_WITH_TIMEOUT(closedDuringTick, 10000);
    // Leaves time in which a deferred deletion would have run, to show the window still exists
    // after the tick.
    QTest::qWait(300);
    QVERIFY(fWindow);  // only noted while the tick ran: hidden, still there
    QVERIFY(!fWindow->isVisible());
    // Back to 20 ms: the next tick acts on the noted close and the window is destroyed, nulling
    // the QPointer.
    update->setInterval(20);
    QTRY_VERIFY_WITH_TIMEOUT(fWindow.isNull(), 10000);  // the next tick closes it
  }

  void minimisingClosesTheWindow() {
    fWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(fWindow));
    fWindow->setWindowState(Qt::WindowMinimized);
    // Minimising is expected to end in the window being destroyed, seen when the QPointer goes
    // null.
    QTRY_VERIFY_WITH_TIMEOUT(fWindow.isNull(), 10000);
  }

 private:
  // Scripted service and settings for the window; reset after the window is deleted in cleanup.
  std::unique_ptr<TUiTestEnvironment> fEnv;
  // A QPointer, since some tests end with the window deleting itself.
  QPointer<TfrmConfiguration> fWindow;
};

QTEST_MAIN(TestPageFramework)
#include "tst_pageframework.moc"

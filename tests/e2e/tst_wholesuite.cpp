// The whole suite end to end on an X display: the service host with the
// logging engine stand-in, the web alarm service and velquist-host with the
// engine library run as programs of the build; the desktop window is the
// program's own (tray controller and window, as sondel builds them) and is
// worked with the mouse and keyboard through one operator's day: connect, open
// a receiver, place a transmitter with limits, see its alarm, see the beacon
// arrive, chart a stored day, export it to CSV and .xlsx, and save the monthly
// report as PDF. Each output is read back with a reader of its own.
#include "tests/e2e/modaldriver.h"
#include "tests/e2e/suiteprocesses.h"
#include "tests/support/toolrunner.h"
#include "tests/desktop/ui/uitestsupport.h"
#include "tests/support/webalarmserviceprocess.h"
#include "tests/desktop/reports/xlsxreadback.h"

#include "common/sondelsettings.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/desktopnotifier.h"
#include "desktop/ui/explorerbar.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/frmsystray.h"
#include "desktop/ui/oneinstance.h"
#include "desktop/ui/pages/collapsepanel.h"
#include "desktop/ui/pages/dataavailcalendar.h"
#include "desktop/ui/pages/framealarmview.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/framedataview.h"
#include "desktop/ui/pages/frameexcelexportview.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/framereceiverview.h"
#include "desktop/ui/pages/framereportselectorview.h"
#include "desktop/ui/pages/frametxconfig.h"
#include "desktop/ui/pages/qcpchart.h"
#include "desktop/ui/pages/reportframemonthstats.h"
#include "nvlib/nvdateutils.h"
#include "nvlib/widgets/nvprogress.h"
#include "outside/logging_engine/loggingengine.h"
#include "platform/daynumber.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QtTest>
#include <cmath>
#include <memory>
#include <unistd.h>

namespace {
bool gNoDisplay = false;

const QString kRx = QStringLiteral("USB8-0417");
const QString kSID = QStringLiteral("E2E-0001");
const QString kPass = QStringLiteral("e2e-pass");
const QString kBeaconName = QStringLiteral("PlantE2E");
const QString kNewSerial = QStringLiteral("4711");

// Two receivers, scans every two seconds, two days of history: yesterday is a
// whole stored day whatever the hour.
const char kEngineConfig[] =
    "scan_seconds 2\n"
    "history_days 2\n"
    "receiver USB8-0417 1\n"
    "tx 1 1101 red Cold room\n"
    "tx 3 1103 th Office\n"
    "receiver USB32-2290 2\n"
    "tx 1 2201 th Lab bench\n"
    "tx 3 2203 blue Freezer B\n";

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

// Press, release, then the second press that the window system reports as a double click.
void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

// Replaces a line edit's text the way typing does.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void ClickListItem(QListWidget* list, QListWidgetItem* item) {
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

QListWidgetItem* ListItem(QListWidget* list, const QString& text) {
  const auto items = list->findItems(text, Qt::MatchExactly);
  return items.isEmpty() ? nullptr : items.first();
}

// Picks an entry of a combo box from its drop-down list.
bool ChooseInCombo(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  if (index < 0) return false;
  Click(combo);
  QAbstractItemView* view = combo->view();
  if (!QTest::qWaitFor([view] { return view->isVisible(); }, 10000)) return false;
  // The list takes a release that soon after it opened for the end of a press and drag.
  QTest::qWait(QApplication::doubleClickInterval() + 200);
  const QModelIndex item = view->model()->index(index, combo->modelColumn());
  view->scrollTo(item);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
  return combo->currentIndex() == index;
}

// The CSV export read back: titles, then one row a time slot.
struct TCsv {
  QStringList titles;
  QVector<QStringList> rows;
  // Minute of the day -> the row's readings (empty where there is none).
  QMap<int, QStringList> ByMinute() const {
    QMap<int, QStringList> out;
    for (const QStringList& row : rows) {
      const QTime time = QTime::fromString(row.value(0).mid(11), QStringLiteral("hh:mm"));
      if (time.isValid()) out.insert(time.hour() * 60 + time.minute(), row.mid(1));
    }
    return out;
  }
};

// What the engine wrote, as drc reads it: minute of the day -> serial -> temperature,
// for the channels that had a reading.
QMap<int, QMap<int, double>> DumpedReadings(const QByteArray& dump, TDateTime day) {
  QMap<int, QMap<int, double>> out;
  for (const QByteArray& line : dump.split('\n')) {
    const QJsonObject scan = QJsonDocument::fromJson(line).object();
    if (!scan.contains(QStringLiteral("time"))) continue;
    const int minute = int(std::floor((scan.value(QStringLiteral("time")).toDouble() - day) * 1440.0 + 1e-6));
    for (const QJsonValue& v : scan.value(QStringLiteral("channels")).toArray()) {
      const QJsonObject channel = v.toObject();
      if (channel.value(QStringLiteral("state")).toInt() != 1) continue;
      out[minute].insert(channel.value(QStringLiteral("sn")).toInt(), channel.value(QStringLiteral("t")).toDouble());
    }
  }
  return out;
}
TCsv ReadCsv(const QString& path) {
  TCsv csv;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return csv;
  QString text = QString::fromUtf8(f.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // the byte-order mark
  const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  for (int i = 0; i < lines.size(); ++i) {
    const QStringList fields = lines[i].split(QLatin1Char(','));
    if (i == 0)
      csv.titles = fields;
    else
      csv.rows << fields;
  }
  return csv;
}
}  // namespace

class TestWholeSuite : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void desktopProgramStartsOnTheDisplay();
  void connectsToTheLocalService();
  void opensAReceiver();
  void placesATransmitterWithLimits();
  void alarmShowsInAlarmStatus();
  void beaconArrivesAtTheWebAlarmService();
  void chartShowsAStoredDay();
  void dayExportsToCsv();
  void dayExportsToXlsx();
  void monthlyReportSavesAsPdf();

 private:
  QString Run(const QString& name) const { return fEnv->Path(QStringLiteral("run/") + name); }
  TExplorerItem* Item(const QString& caption) const;
  bool ClickItem(const QString& caption);
  bool ClickMenu(const QString& title, const QString& entry);
  // The data selector of the item's page, with the stored day and the receiver picked.
  TfrmDataView* SelectStoredDay(const QString& item);
  QString StoredDayFile() const;
  QString UnexpectedBoxes() const;

  std::unique_ptr<TIsolatedEnvironment> fEnv;
  std::unique_ptr<TWebAlarmServiceProcess> fWeb;
  std::unique_ptr<TSuiteProcesses> fPrograms;
  std::unique_ptr<TTcpClientScope> fClient;
  std::unique_ptr<TDesktopNotifierScope> fNotifier;
  std::unique_ptr<TMessageDlgRecorder> fBoxes;
  std::unique_ptr<TModalDriver> fModal;
  std::unique_ptr<TfrmSysTray> fTray;
  QPointer<TfrmConfiguration> fWindow;
  quint16 fPort = 0;
  TDateTime fDay = 0;  // the stored day: yesterday
  QStringList fWorkbooks;
  TCsv fCsv;
  QMap<int, double> fCharted;  // the cold room's line: minute of the day -> value
};

void TestWholeSuite::initTestCase() {
  if (gNoDisplay) QSKIP("no X display: run under xvfb-run (packages xvfb and xauth)");
  fEnv = std::make_unique<TIsolatedEnvironment>();
  QVERIFY(fEnv->IsValid());
  for (const char* folder : {"run/data", "run/logs", "run/out", "run/programs", "runtime"})
    QVERIFY(QDir().mkpath(fEnv->Path(QString::fromLatin1(folder))));
  // The single-instance guard lives in the user's runtime folder: the test's own.
  QFile::setPermissions(fEnv->Path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  fEnv->Set("XDG_RUNTIME_DIR", fEnv->Path(QStringLiteral("runtime")).toLocal8Bit());
  fDay = Date() - 1;

  // The site: the engine stand-in registered and configured, the desktop
  // pointed at an address where nothing answers until it connects.
  for (const char* library : {"libSondelLoggerEngine.so", "libsondelutility.so", "libvelquistengine.so"}) {
    const TToolResult r = RunTool(QStringLiteral("sondel-regsvr"), {BinDir() + QLatin1Char('/') + library});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
  }
  QFile config(Run(QStringLiteral("sondelengine.conf")));
  QVERIFY(config.open(QIODevice::WriteOnly));
  config.write(kEngineConfig);
  config.close();
  gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.2"));
  gSondelSettings->SetShowSplash(false);
  gSondelSettings->SetDocsPath(Run(QStringLiteral("data")));
  gSondelSettings->SetLogsPath(Run(QStringLiteral("logs")));
  gSondelSettings->SetStringValue(TSondelLoggerEngine::kConfigKey, config.fileName());
  gSondelSettings->SetAlarmInterval(0);
  gSondelSettings->SetAlarmMaster(true);
  QVERIFY(QDir().mkpath(fEnv->AppDir() + QStringLiteral("/templates")));
  QVERIFY(QFile::copy(SourceDir() + QStringLiteral("/templates/Sondel Data.xlsx"),
                      fEnv->AppDir() + QStringLiteral("/templates/Sondel Data.xlsx")));

  // The web alarm service, and the engine library's account at it.
  fWeb = std::make_unique<TWebAlarmServiceProcess>(Run(QStringLiteral("webalarm")),
                                                   QStringLiteral("%1 %2 %3\n").arg(kSID, kPass, kBeaconName).toUtf8());
  QVERIFY2(fWeb->Start(), qPrintable(fWeb->Process().readAllStandardError()));
  gSondelSettings->SetAlarmMode(amAlarmGate);
  SetAlarmgateAccount(fWeb->Url(), kSID, kPass);
  gSondelSettings->SetAlarmgateBeaconName(kBeaconName);
  gSondelSettings->SetAlarmgateBeaconRate(1);

  // The logging service, then the engine library beside it.
  fPrograms = std::make_unique<TSuiteProcesses>(Run(QStringLiteral("programs")));
  // Its port is free when chosen; should another program take it first, the next try gets another.
  bool listening = false;
  for (int attempt = 0; attempt < 3 && !listening; ++attempt) {
    fPort = FreeLoopbackPort();
    QVERIFY(fPort);
    gSondelSettings->SetSystemPort(fPort);
    QProcess* host = fPrograms->Start(QStringLiteral("sondeldatalog"), QStringLiteral("sondeldatalog"));
    QVERIFY(host);
    listening = WaitForListener(fPort, *host, 120000);
    if (!listening) fPrograms->Stop(QStringLiteral("sondeldatalog"));
  }
  QVERIFY2(listening, qPrintable(fPrograms->Output(QStringLiteral("sondeldatalog"))));
  QVERIFY(fPrograms->Start(QStringLiteral("velquist-host"), QStringLiteral("velquist-host")));
}

void TestWholeSuite::cleanupTestCase() {
  if (fWindow) fWindow->CloseForQuit();
  delete fWindow.data();
  fTray.reset();
  fModal.reset();
  TExcelSession::SetWorkbookOpener(nullptr);
  fBoxes.reset();
  fNotifier.reset();
  fClient.reset();
  if (fPrograms) fPrograms->StopAll();
  fWeb.reset();
  if (fEnv && qEnvironmentVariableIsSet("SONDEL_E2E_KEEP")) {
    const QString kept =
        QDir::temp().filePath(QStringLiteral("sondel-e2e-") + QString::number(QCoreApplication::applicationPid()));
    QDir().rename(fEnv->Path(QStringLiteral("run")), kept);
    qInfo("run folder kept: %s", qPrintable(kept));
  }
  fEnv.reset();
}

TExplorerItem* TestWholeSuite::Item(const QString& caption) const {
  for (TExplorerItem* item : fWindow->findChildren<TExplorerItem*>())
    if (item->text() == caption && item->isVisible()) return item;
  return nullptr;
}

bool TestWholeSuite::ClickItem(const QString& caption) {
  TExplorerItem* item = Item(caption);
  if (!item) return false;
  fWindow->ExplorerBar()->ensureWidgetVisible(item);
  Click(item);
  return true;
}

bool TestWholeSuite::ClickMenu(const QString& title, const QString& entry) {
  QMenuBar* bar = fWindow->menuBar();
  QAction* top = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == title) top = a;
  if (!top || !top->menu()) return false;
  QMenu* menu = top->menu();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
  if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000)) return false;
  for (QAction* a : menu->actions())
    if (a->text() == entry && a->isEnabled()) {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      return true;
    }
  menu->close();
  return false;
}

QString TestWholeSuite::UnexpectedBoxes() const { return fBoxes->Texts().join(QStringLiteral(" | ")); }

QString TestWholeSuite::StoredDayFile() const {
  return gSondelSettings->GetLogFilename(2, kRx, fDay + 0.5, Run(QStringLiteral("data")));
}

void TestWholeSuite::desktopProgramStartsOnTheDisplay() {
  // The program itself, on the stored service: with no notification area on
  // the display its window opens at start, and it holds the user's single instance.
  gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.1"));
  QProcess* sondel = fPrograms->Start(QStringLiteral("sondel"), QStringLiteral("sondel"));
  QVERIFY(sondel);
  QTRY_VERIFY2_WITH_TIMEOUT(
      fPrograms->Output(QStringLiteral("sondel")).contains(QStringLiteral("the desktop window opens now")),
      qPrintable(fPrograms->Output(QStringLiteral("sondel"))), 60000);
  TOneInstance second(QStringLiteral("sondel-%1").arg(::getuid()));  // the guard sondel takes
  QVERIFY(!second.Acquire());
  // Its window is on the screen: the display's picture is no longer the bare background.
  const auto drawn = [] {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    int lit = 0;
    for (int y = 0; y < screen.height(); y += 8)
      for (int x = 0; x < screen.width(); x += 8) lit += qGray(screen.pixel(x, y)) > 100;
    return lit > 1000;
  };
  QVERIFY(QTest::qWaitFor(drawn, 60000));
  QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(Run(QStringLiteral("sondel-program.png"))));
  QCOMPARE(sondel->state(), QProcess::Running);
  fPrograms->Stop(QStringLiteral("sondel"));
  gSondelSettings->SetServiceIP(QStringLiteral("127.0.0.2"));  // the operator connects below
}

void TestWholeSuite::connectsToTheLocalService() {
  // The program's objects in the order sondel makes them, in this process so
  // that the test reads its widgets; the filled workbook is kept instead of
  // handed to a spreadsheet program.
  fClient = std::make_unique<TTcpClientScope>();
  gTcpClient->SetTimeouts(30000, 30000);  // generous: the machine may be busy
  fNotifier = std::make_unique<TDesktopNotifierScope>();
  TExcelSession::SetWorkbookOpener([this](const QString& file) { fWorkbooks << file; });
  fBoxes = std::make_unique<TMessageDlgRecorder>();
  fModal = std::make_unique<TModalDriver>();
  fTray = std::make_unique<TfrmSysTray>(nullptr, QSystemTrayIcon::isSystemTrayAvailable());
  fTray->Start();
  fTray->OpenDesktop();
  fWindow = fTray->Desktop();
  QVERIFY(fWindow);
  fWindow->resize(1200, 760);
  QVERIFY(QTest::qWaitForWindowExposed(fWindow));

  QCOMPARE(fTray->State(), TfrmSysTray::csNotConnected);
  QVERIFY(!Item(kRx));
  QVERIFY(ClickMenu(QStringLiteral("Connection"), QStringLiteral("Local")));
  QCOMPARE(fTray->State(), TfrmSysTray::csConnected);
  QCOMPARE(gSondelSettings->ServiceIP(), QStringLiteral("127.0.0.1"));
  QVERIFY2(fTray->ToolTip().startsWith(QStringLiteral("KVX - Connected to: 127.0.0.1")), qPrintable(fTray->ToolTip()));
  QTRY_VERIFY_WITH_TIMEOUT(Item(kRx) && Item(QStringLiteral("USB32-2290")), 30000);
  QVERIFY2(fBoxes->Calls.isEmpty(), qPrintable(UnexpectedBoxes()));
}

void TestWholeSuite::opensAReceiver() {
  QVERIFY(ClickItem(kRx));
  auto* page = qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
  QVERIFY(page);
  QCOMPARE(fWindow->CaptionText(), QStringLiteral("Receiver ") + kRx);
  TFrameReceiverView* summary = page->Summary();
  QCOMPARE(summary->lvReceiverView->topLevelItemCount(), 2);
  QCOMPARE(summary->lvReceiverView->topLevelItem(0)->text(1), QStringLiteral("Cold room"));
  QCOMPARE(summary->lvReceiverView->topLevelItem(1)->text(2), QStringLiteral("1103"));
  QCOMPARE(summary->lblAvailable->text(), QStringLiteral("6 transmitter channels available."));
}

void TestWholeSuite::placesATransmitterWithLimits() {
  auto* page = qobject_cast<TframeReceiverSet*>(fWindow->CurrentPage());
  QVERIFY(page);
  TFrameReceiverView* summary = page->Summary();
  // "New Transmitter" asks for the serial; the service puts it on the first free channel.
  fModal->Then(
      QStringLiteral("serial number"), [](QWidget* d) { return qobject_cast<QInputDialog*>(d) != nullptr; },
      [](QWidget* d) {
        TypeInto(d->findChild<QLineEdit*>(), kNewSerial);
        for (QAbstractButton* b : d->findChild<QDialogButtonBox*>()->buttons())
          if (d->findChild<QDialogButtonBox*>()->buttonRole(b) == QDialogButtonBox::AcceptRole) Click(b);
      });
  // The button waits for the service watch to have seen the service answer.
  QTRY_VERIFY_WITH_TIMEOUT(summary->btnAddTransmitter->isEnabled(), 75000);
  Click(summary->btnAddTransmitter);
  QVERIFY2(fModal->Done(), qPrintable(fModal->Pending()));
  QTreeWidget* list = summary->lvReceiverView;
  QTreeWidgetItem* row = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((row =
                                [list] {
                                  for (int i = 0; i < list->topLevelItemCount(); ++i)
                                    if (list->topLevelItem(i)->text(2) == kNewSerial) return list->topLevelItem(i);
                                  return static_cast<QTreeWidgetItem*>(nullptr);
                                }()) != nullptr,
                           30000);
  QCOMPARE(summary->lblAvailable->text(), QStringLiteral("5 transmitter channels available."));

  // Its page from a double click on its row: a range the room's air is far below.
  DoubleClick(list->viewport(), list->visualItemRect(row).center());
  QCOMPARE(page->pcSensors->currentIndex(), 2);
  TframeTxConfig* tx = page->TransmitterPage(2);
  QCOMPARE(tx->fldTxSerial->text(), kNewSerial);
  if (!tx->cpRangeSettings->Expanded()) Click(tx->cpRangeSettings->findChild<QToolButton*>());
  QVERIFY(tx->fldTempLow->isVisible());
  TypeInto(tx->fldTempLow, QStringLiteral("60"));
  TypeInto(tx->fldTempHigh, QStringLiteral("80.5"));
  QVERIFY(ClickMenu(QStringLiteral("&View"), QStringLiteral("&Submit Changes")));
  QCOMPARE(gSondelSettings->LowLimitTemp(kNewSerial.toInt()), 60.0);
  QCOMPARE(gSondelSettings->HighLimitTemp(kNewSerial.toInt()), 80.5);
  QVERIFY2(fBoxes->Calls.isEmpty(), qPrintable(UnexpectedBoxes()));
}

void TestWholeSuite::alarmShowsInAlarmStatus() {
  QVERIFY(ClickItem(QStringLiteral("Alarm Status")));
  auto* page = qobject_cast<TframeAlarmView*>(fWindow->CurrentPage());
  QVERIFY(page);
  QCOMPARE(fWindow->CaptionText(), QStringLiteral("Alarm Status"));
  // The page follows the service on the window's refresh; the operator presses Refresh.
  const auto shows = [&] {
    const QString text = page->memAlarmStatus->toPlainText();
    if (text.contains(kNewSerial) && text.contains(QStringLiteral("below 60.0"))) return true;
    ClickMenu(QStringLiteral("&View"), QStringLiteral("&Refresh"));
    QTest::qWait(1000);
    return false;
  };
  QVERIFY2(QTest::qWaitFor(shows, 120000), qPrintable(page->memAlarmStatus->toPlainText()));
  // A picture of the moment, for people to look at.
  QVERIFY(fWindow->grab().save(Run(QStringLiteral("alarm-status.png"))));
}

void TestWholeSuite::beaconArrivesAtTheWebAlarmService() {
  // The engine library reports the service's receivers and transmitters, the new one included.
  const auto beacon = [this] {
    const QJsonObject root = QJsonDocument::fromJson(fWeb->Store()).object();
    for (const QJsonValue& v : root.value(QStringLiteral("systems")).toArray()) {
      const QJsonObject system = v.toObject();
      if (system.value(QStringLiteral("bn")).toString() != kBeaconName) continue;
      return system;
    }
    return QJsonObject();
  };
  const auto carriesNewSerial = [&] {
    return QJsonDocument(beacon().value(QStringLiteral("transmitters")).toArray())
        .toJson()
        .contains(kNewSerial.toLatin1());
  };
  QVERIFY2(QTest::qWaitFor(carriesNewSerial, 150000),
           qPrintable(QString::fromUtf8(fWeb->Store()) + fPrograms->Output(QStringLiteral("velquist-host"))));
  const QJsonObject system = beacon();
  QCOMPARE(system.value(QStringLiteral("sid")).toString(), kSID);
  QVERIFY(QJsonDocument(system.value(QStringLiteral("receivers")).toArray()).toJson().contains(kRx.toLatin1()));
  // The engine library logs the delivery once the service has answered.
  const auto logged = [this] {
    QFile log(Run(QStringLiteral("logs/alarmgate.log")));
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("Beacon emitted");
  };
  QVERIFY(QTest::qWaitFor(logged, 60000));
}

TfrmDataView* TestWholeSuite::SelectStoredDay(const QString& item) {
  if (!ClickItem(item)) return nullptr;
  auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
  if (!page) return nullptr;
  // The page starts on yesterday; should it not, the operator picks the day.
  if (page->daCal->SelectedJulian() != DayOfYear(fDay) || page->daCal->SelectedYear() != YearOfDate(fDay)) {
    page->daCal->SetSelectedYear(YearOfDate(fDay));
    page->daCal->SetSelectedJulian(DayOfYear(fDay));
    page->FillReceivers();
  }
  QListWidgetItem* rx = ListItem(page->lbReceivers, kRx);
  if (!rx) return nullptr;
  ClickListItem(page->lbReceivers, rx);
  return page->btnViewData->isEnabled() ? page : nullptr;
}

void TestWholeSuite::chartShowsAStoredDay() {
  TfrmDataView* selector = SelectStoredDay(QStringLiteral("View Stored Data"));
  QVERIFY(selector);
  QVERIFY(selector->Remote);  // the files come from the service
  Click(selector->btnViewData);
  TframeChartView* chart = nullptr;
  QTRY_VERIFY_WITH_TIMEOUT((chart = qobject_cast<TframeChartView*>(fWindow->CurrentPage())) != nullptr, 60000);
  QCOMPARE(fWindow->CaptionText(),
           QStringLiteral("Collected data for ") +
               QLocale::c().toString(QDateTimeFromDayNumber(fDay).date(), QStringLiteral("MMM dd, yyyy")));
  const QStringList legend = chart->LegendTitles();
  QVERIFY2(legend.contains(QStringLiteral("Cold room (T)")), qPrintable(legend.join(u',')));
  QVERIFY2(legend.contains(QStringLiteral("Office (T)")), qPrintable(legend.join(u',')));
  // One scan a minute all day: the cold room's line has the day's minutes.
  TChartSeries* cold = nullptr;
  for (TChartSeries* s : chart->Chart()->Shown())
    if (s->Title == QStringLiteral("Cold room (T)")) cold = s;
  QVERIFY(cold);
  const QCPGraph* graph = chart->Chart()->Graph(cold);
  QVERIFY2(graph->dataCount() >= 1400, qPrintable(QString::number(graph->dataCount())));
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
    if (!std::isnan(it->value))
      fCharted.insert(int(std::lround((TQCPChart::DayNumberOf(it->key) - fDay) * 1440.0)), it->value);
  QVERIFY(chart->isVisible());
  QVERIFY(fWindow->grab().save(Run(QStringLiteral("chart.png"))));
  QVERIFY2(fBoxes->Calls.isEmpty(), qPrintable(UnexpectedBoxes()));
}

void TestWholeSuite::dayExportsToCsv() {
  TfrmDataView* selector = SelectStoredDay(QStringLiteral("Export To CSV"));
  QVERIFY(selector);
  QCOMPARE(selector->btnViewData->text(), QStringLiteral("Export Data"));
  const QString target = Run(QStringLiteral("out/day.csv"));
  fModal->SaveFileAs(target);
  Click(selector->btnViewData);
  QVERIFY2(fModal->Done(), qPrintable(fModal->Pending()));
  // The export runs off the window's thread and names the file when done.
  QTRY_VERIFY_WITH_TIMEOUT(selector->pbProgress->Caption().startsWith(QStringLiteral("Export completed")), 60000);
  QVERIFY2(selector->pbProgress->Caption().contains(QStringLiteral("day.csv")),
           qPrintable(selector->pbProgress->Caption()));
  fCsv = ReadCsv(target);
  QCOMPARE(fCsv.titles.size(), 3);
  QCOMPARE(fCsv.titles.value(0), QStringLiteral("Time"));
  QVERIFY2(fCsv.titles.value(1).startsWith(QStringLiteral("Cold room Temperature")),
           qPrintable(fCsv.titles.join(u',')));
  QVERIFY2(fCsv.titles.value(2).startsWith(QStringLiteral("Office Temperature")), qPrintable(fCsv.titles.join(u',')));
  // Every minute of the day, in order.
  QCOMPARE(fCsv.rows.size(), 1440);
  const QString date = QDateTimeFromDayNumber(fDay).date().toString(QStringLiteral("yyyy-MM-dd"));
  QCOMPARE(fCsv.rows.first().value(0), date + QStringLiteral(" 00:00"));
  QCOMPARE(fCsv.rows.last().value(0), date + QStringLiteral(" 23:59"));

  // Each reading is the one the engine wrote into its data file (read by drc),
  // in the service's folder, while the desktop read its download.
  const TToolResult dump = RunTool(QStringLiteral("drc"), {QStringLiteral("dump"), StoredDayFile()});
  QVERIFY2(dump.exitCode == 0, qPrintable(dump.err));
  const QMap<int, QMap<int, double>> written = DumpedReadings(dump.stdOut, fDay);
  const QMap<int, QStringList> exported = fCsv.ByMinute();
  QCOMPARE(exported.size(), 1440);
  int compared = 0;
  for (auto it = written.cbegin(); it != written.cend(); ++it) {
    const QStringList row = exported.value(it.key());
    const int serials[] = {1101, 1103};
    for (int k = 0; k < 2; ++k) {
      if (!it->contains(serials[k])) continue;
      bool ok = false;
      const double value = row.value(k).toDouble(&ok);
      QVERIFY2(ok && std::fabs(value - it->value(serials[k])) < 0.05,
               qPrintable(QStringLiteral("minute %1, serial %2: CSV \"%3\", data file %4")
                              .arg(it.key())
                              .arg(serials[k])
                              .arg(row.value(k))
                              .arg(it->value(serials[k]))));
      ++compared;
    }
  }
  QVERIFY2(compared > 2 * 1300, qPrintable(QString::number(compared)));

  // The chart drew the same readings.
  QVERIFY(fCharted.size() > 1300);
  for (auto it = fCharted.cbegin(); it != fCharted.cend(); ++it)
    QVERIFY2(std::fabs(it.value() - exported.value(it.key()).value(0).toDouble()) < 0.005,
             qPrintable(QStringLiteral("minute %1: chart %2, CSV \"%3\"")
                            .arg(it.key())
                            .arg(it.value())
                            .arg(exported.value(it.key()).value(0))));
}

void TestWholeSuite::dayExportsToXlsx() {
  TfrmDataView* selector = SelectStoredDay(QStringLiteral("Export to Excel"));
  QVERIFY(selector);
  Click(selector->btnViewData);
  auto* page = qobject_cast<TframeExcelExportView*>(fWindow->CurrentPage());
  QVERIFY(page);
  QCOMPARE(fWindow->CaptionText(), QStringLiteral("Template Selection"));
  const auto templates = page->lvTemplates->findItems(QStringLiteral("Sondel Data.xlsx"), Qt::MatchExactly);
  QCOMPARE(templates.size(), 1);
  QTest::mouseClick(page->lvTemplates->viewport(), Qt::LeftButton, {},
                    page->lvTemplates->visualItemRect(templates.first()).center());
  QVERIFY(page->btnExportData->isEnabled());
  Click(page->btnExportData);
  QTRY_COMPARE_WITH_TIMEOUT(fWorkbooks.size(), 1, 60000);
  QCOMPARE(page->pbProgress->Caption(), QStringLiteral("Export completed."));
  // The workbook, unzipped and its sheet's XML read: a column per transmitter,
  // a row per minute with its day number, the same readings as the CSV file.
  QVERIFY(fWorkbooks.first().endsWith(QStringLiteral(".xlsx")));
  const QMap<QString, TReadCell> cells = ReadSheetCells(fWorkbooks.first(), QStringLiteral("Temperature_Data"));
  // Each heading carries its unit, so a reader knows the scale.
  QCOMPARE(cells.value(QStringLiteral("B1")).text, QStringLiteral("Cold room (\u00B0C)"));
  QCOMPARE(cells.value(QStringLiteral("C1")).text, QStringLiteral("Office (\u00B0C)"));
  QVERIFY(cells.value(QStringLiteral("A2")).isNumber);
  QCOMPARE(cells.value(QStringLiteral("A2")).text.toDouble(), double(fDay));
  const QMap<int, QStringList> exported = fCsv.ByMinute();
  QVERIFY(!exported.isEmpty());
  int compared = 0;
  for (int row = 2; cells.contains(QStringLiteral("A%1").arg(row)); ++row) {
    const int minute = int(std::lround((cells.value(QStringLiteral("A%1").arg(row)).text.toDouble() - fDay) * 1440.0));
    for (int k = 0; k < 2; ++k) {
      const TReadCell cell = cells.value(QStringLiteral("%1%2").arg(QChar(u'B' + k)).arg(row));
      if (!cell.isNumber) continue;
      QVERIFY2(
          std::fabs(cell.text.toDouble() - exported.value(minute).value(k).toDouble()) < 0.005,
          qPrintable(QStringLiteral("row %1: %2 against %3").arg(row).arg(cell.text, exported.value(minute).value(k))));
      ++compared;
    }
  }
  QVERIFY2(compared > 2 * 1300, qPrintable(QString::number(compared)));
  QVERIFY2(fBoxes->Calls.isEmpty(), qPrintable(UnexpectedBoxes()));
}

void TestWholeSuite::monthlyReportSavesAsPdf() {
  QVERIFY(ClickItem(QStringLiteral("Report Selector")));
  auto* selector = qobject_cast<TFrameReportSelectorView*>(fWindow->CurrentPage());
  QVERIFY(selector);
  QVERIFY(selector->lbReports->count() > 0);
  QListWidgetItem* first = selector->lbReports->item(0);
  DoubleClick(selector->lbReports->viewport(), selector->lbReports->visualItemRect(first).center());
  auto* frame = selector->pnlReportSettings->findChild<TreportFrameMonthStats*>();
  QVERIFY(frame);
  const QString month = QDateTimeFromDayNumber(fDay).date().toString(QStringLiteral("yyyy-MM"));
  QVERIFY2(ChooseInCombo(frame->cbMonthPick, month), qPrintable(frame->cbMonthPick->currentText()));
  QVERIFY(ListItem(frame->lbRcvrs, kRx));
  Click(frame->btnSelectAll);
  QVERIFY(frame->btnGenerate->isEnabled());

  const QString pdf = Run(QStringLiteral("out/monthly.pdf"));
  fModal->ClickToolAction(QStringLiteral("QPrintPreviewDialog"), QStringLiteral("Save as PDF"));
  fModal->SaveFileAs(pdf);
  fModal->CloseWhen(QStringLiteral("QPrintPreviewDialog"), [pdf] { return QFileInfo(pdf).size() > 0; });
  Click(frame->btnGenerate);
  // Made on a worker thread, then shown in the preview the driver closes.
  QTRY_VERIFY2_WITH_TIMEOUT(fModal->Done(), qPrintable(fModal->Pending()), 120000);

  QProcess text;
  text.start(qEnvironmentVariable("PDFTOTEXT", QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
  QVERIFY(text.waitForFinished(60000));
  QCOMPARE(text.exitCode(), 0);
  const QString words = QString::fromUtf8(text.readAllStandardOutput());
  QVERIFY2(words.contains(QStringLiteral("Monthly Temperature Summary")), qPrintable(words.left(400)));
  QVERIFY(words.contains(QLocale::c().toString(QDateTimeFromDayNumber(fDay).date(), QStringLiteral("MMMM yyyy"))));
  QVERIFY(words.contains(QStringLiteral("Cold room (S/N:1101)")));
  QVERIFY(words.contains(QStringLiteral("on receiver ID: ") + kRx));
  // The stored day's figures for the cold room are those of its exported readings.
  double sum = 0;
  int count = 0;
  for (const QStringList& row : std::as_const(fCsv.rows)) {
    bool ok = false;
    const double value = row.value(1).toDouble(&ok);
    if (!ok) continue;
    sum += value;
    ++count;
  }
  QVERIFY(count > 1300);
  QVERIFY2(words.contains(QString::number(sum / count, 'f', 2)), qPrintable(QString::number(sum / count, 'f', 2)));
  QVERIFY2(words.contains(QString::number(count)), qPrintable(QString::number(count)));
  QVERIFY2(fBoxes->Calls.isEmpty(), qPrintable(UnexpectedBoxes()));
}

int main(int argc, char** argv) {
  // The file dialogs are Qt's own, the same on every desktop.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  if (qgetenv("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
    gNoDisplay = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  TestWholeSuite test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_wholesuite.moc"

/*
 * Builds the stored-data page fixture and its helpers: WriteDay and TxRecord make input files and
 * records, NaNs and FindCell read results back from charts and calendars. SetUp makes the test
 * environment, a temporary data folder used as both documents and session data path, a scripted
 * receiver list and then the window; TearDown deletes the window before the environment and folder
 * go and clears the static page hooks a test may set. OpenChart opens the local data view, picks
 * the day through SelectDay, clicks View, waits for the worker load and takes the chart page from
 * the window's page cache.
 */
#include "tests/desktop/ui/datapagesfixture.h"

#include "tests/desktop/ui/uitestsupport.h"

#include "tests/support/datafixtures.h"

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/pages/dataavailcalendar.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/framedataview.h"
#include "desktop/ui/pages/reportframemonthstats.h"

#include <qcustomplot.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstring>

// January 1 is day 1: the whole-day part minus that date's day number, plus one.
int DayOfYearOf(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return int(int(t) - EncodeDate(y, 1, 1)) + 1;
}

int YearOf(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return y;
}

// One scan per minute from midnight, each one second past its minute; minutes skipFrom through
// skipTo, inclusive, are left out (none when both are -1), and the temperature rises 0.01 per
// minute. Any create or write failure returns false without Close.
bool WriteDay(const QString& path, TDateTime day, int scans, int skipFrom, int skipTo, double temperature) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  TRFDataStreamWriter writer;
  if (!writer.Create(path, day, 1, scans)) return false;
  for (int i = 0; i < scans; ++i) {
    if (i >= skipFrom && i <= skipTo) continue;
    TRFScan scan;
    scan.Time = day + double(i) / 1440.0 + 1.0 / 86400.0;
    scan.Channels << Channel(1, "Fridge", 1234, kPortRed, temperature + i * 0.01)
                  << Channel(2, "", 2001, kPortTempHum, 21.0, 45.0);
    if (!writer.WriteScan(scan)) return false;
  }
  writer.Close();
  return true;
}

QByteArray TxRecord(quint32 sn, uint8_t port, double temperature, double humidity) {
  TTxMod r;
  // Clearing the whole record first makes unused fields and padding zero, so the bytes are the
  // same on every run.
  std::memset(&r, 0, sizeof r);
  r.sn = sn;
  r.port = port;
  r.size = 6;
  r.led = 1;
  // Readings are stored in tenths, high byte first: -1.5 gives -15, which is 0xFFF1, so data[0] is
  // 0xFF and data[1] is 0xF1.
  const qint16 t = qint16(std::lround(temperature * 10));
  const quint16 h = quint16(std::lround(humidity * 10));
  r.data[0] = uint8_t(quint16(t) >> 8);
  r.data[1] = uint8_t(quint16(t) & 0xFF);
  r.data[2] = uint8_t(h >> 8);
  r.data[3] = uint8_t(h & 0xFF);
  return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

int NaNs(const QCPGraph* graph) {
  int n = 0;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
    if (std::isnan(it->value)) ++n;
  return n;
}

// Searches rows 1 to 6 only; on false, row and col are left past the end at 7 and 7.
bool FindCell(TDataAvailCalendar* cal, int day, int& row, int& col) {
  for (row = 1; row <= 6; ++row)
    for (col = 0; col < 7; ++col)
      if (cal->DayAt(row, col) == day) return true;
  return false;
}

TDataPagesTest::TDataPagesTest() = default;
TDataPagesTest::~TDataPagesTest() = default;

void TDataPagesTest::SetUp() {
  fEnv = std::make_unique<TUiTestEnvironment>();
  fDataDir = std::make_unique<QTemporaryDir>();
  // QVERIFY returns from SetUp on failure, before settings are changed.
  QVERIFY(fDataDir->isValid());
  gSondelSettings->SetDocsPath(DataPath());
  gSondelSettings->SetSessionDataPath(DataPath());  // local files, not the service's list
  gSondelSettings->SetLiveViewInterval(0);
  // The receivers request is answered with R1 and R2, each followed by 1, then END.
  fEnv->Service.SetReply(QStringLiteral("RCVRS "), {QStringLiteral("OK"), QStringLiteral("R1"), QStringLiteral("1"),
                                                    QStringLiteral("R2"), QStringLiteral("1"), QStringLiteral("END")});
  fWindow = new TfrmConfiguration(nullptr);
}

void TDataPagesTest::TearDown() {
  // The window goes first, while the environment it uses still exists; the hooks are static and
  // would otherwise reach later tests.
  delete fWindow.data();
  TfrmDataView::SaveFileNameHook = nullptr;
  TreportFrameMonthStats::PreviewHook = nullptr;
  fEnv.reset();
  fDataDir.reset();
}

QString TDataPagesTest::Name(TDateTime day, const char* receiver) const {
  return gSondelSettings->GetFilenameFromJulian(YearOf(day), DayOfYearOf(day), DataPath(), QLatin1String(receiver));
}

void TDataPagesTest::SelectDay(TfrmDataView* page, TDateTime day, const char* receiver) {
  // The page is refreshed before the calendar is set, and the receiver list is filled only after
  // the day is chosen.
  page->Refresh(true);
  page->daCal->SetSelectedYear(YearOf(day));
  page->daCal->SetSelectedJulian(DayOfYearOf(day));
  page->FillReceivers();
  const auto items = page->lbReceivers->findItems(QLatin1String(receiver), Qt::MatchExactly);
  QVERIFY(!items.isEmpty());
  page->lbReceivers->setCurrentItem(items.first());
  page->UpdateViewButton();
  QVERIFY(page->btnViewData->isEnabled());
}

TframeChartView* TDataPagesTest::OpenChart(TDateTime day, const char* receiver) {
  fWindow->actViewDataLocal->trigger();
  auto* page = qobject_cast<TfrmDataView*>(fWindow->CurrentPage());
  if (!page) return nullptr;
  SelectDay(page, day, receiver);
  page->btnViewData->click();
  // The files are read on a worker thread.
  if (!QTest::qWaitFor([page] { return !page->ChartLoading(); }, 60000)) return nullptr;
  // Looked up by page type and the stored-chart kind; nullptr when the window cached no such page.
  return qobject_cast<TframeChartView*>(
      fWindow->CachedPage(TfrmConfiguration::PageKey(QStringLiteral("TframeChartView"), pnStoredChart, QString())));
}

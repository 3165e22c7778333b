// How long the desktop's GUI thread stops answering while long work runs:
// a 1 ms timer on the GUI thread records the longest gap between its ticks.
//   - ChartLoadStall: "View Data" of a month of two 32-slot receivers (one
//     scan a minute) on the chart page, from the start of the load until the
//     chart is shown; "max_stall_ms" is the longest gap, "load_ms" the whole
//     load. The last gap includes putting the series on the plot and one
//     redraw.
//   - ChartLoadCancel: the same load cancelled after 200 ms; "cancel_ms" is
//     the time from the request until the page let go.
//   - LogonTestStall: "Test Login" of the archive account against an SMB
//     address whose server accepts the connection and never answers, until
//     the test is stopped after 3 s; "max_stall_ms" as above.
//
//   gui_stall_bench [--days N] [google benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/support/benchday.h"
#include "bench/support/benchmonth.h"
#include "common/sondelsettings.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/frmpdcauth.h"
#include "desktop/ui/pages/framechartview.h"

#include <qcustomplot.h>

namespace {

QStringList gFiles;

void WriteStallDay(const QString& path, TDateTime date, int receiver) {
  TBenchDay spec;
  spec.date = date;
  spec.receiver = receiver;
  WriteBenchDay(path, spec);
}

// The longest gap between ticks of a 1 ms timer while it runs.
class TStallMeter {
 public:
  TStallMeter() {
    fTimer.setTimerType(Qt::PreciseTimer);
    fTimer.setInterval(1);
    QObject::connect(&fTimer, &QTimer::timeout, [this] {
      fLongest = std::max(fLongest, fSince.nsecsElapsed());
      fSince.restart();
    });
  }
  void Start() {
    fLongest = 0;
    fSince.start();
    fTimer.start();
  }
  // Milliseconds, counting the gap still open.
  double Stop() {
    fLongest = std::max(fLongest, fSince.nsecsElapsed());
    fTimer.stop();
    return double(fLongest) / 1e6;
  }

 private:
  QTimer fTimer;
  QElapsedTimer fSince;
  qint64 fLongest = 0;
};

void BM_ChartLoadStall(benchmark::State& state) {
  double worst = 0, loadMs = 0;
  for (auto _ : state) {
    TframeChartView page;
    page.Initialize();
    page.resize(1000, 600);
    page.show();
    page.Files = gFiles;
    page.ShowTemperature = true;
    page.ShowHumidity = true;
    QEventLoop loop;
    int shown = 0;
    QObject::connect(&page, &TframeChartView::Loaded, &loop, [&](int n, bool, const QString&) {
      shown = n;
      page.Chart1->replot();
      loop.quit();
    });
    TStallMeter meter;
    QElapsedTimer whole;
    whole.start();
    meter.Start();
    page.StartLoad();
    loop.exec();
    worst = std::max(worst, meter.Stop());
    loadMs = double(whole.elapsed());
    if (shown == 0) state.SkipWithError("nothing loaded");
  }
  state.counters["max_stall_ms"] = worst;
  state.counters["load_ms"] = loadMs;
}

void BM_ChartLoadCancel(benchmark::State& state) {
  double worst = 0, cancelMs = 0;
  for (auto _ : state) {
    TframeChartView page;
    page.Initialize();
    page.Files = gFiles;
    page.ShowTemperature = true;
    page.ShowHumidity = true;
    QEventLoop loop;
    bool cancelled = false;
    QElapsedTimer sinceCancel;
    QObject::connect(&page, &TframeChartView::Loaded, &loop, [&](int, bool c, const QString&) {
      cancelled = c;
      cancelMs = double(sinceCancel.elapsed());
      loop.quit();
    });
    TStallMeter meter;
    meter.Start();
    page.StartLoad();
    QTimer::singleShot(200, [&] {
      sinceCancel.start();
      page.CancelLoad();
    });
    loop.exec();
    worst = std::max(worst, meter.Stop());
    if (!cancelled) state.SkipWithError("the load ended before it was cancelled");
  }
  state.counters["max_stall_ms"] = worst;
  state.counters["cancel_ms"] = cancelMs;
}

void BM_LogonTestStall(benchmark::State& state) {
  // Takes connections and never says a word.
  QTcpServer silent;
  if (!silent.listen(QHostAddress::LocalHost)) {
    state.SkipWithError("no port to listen on");
    return;
  }
  QList<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held << s;
  });
  double worst = 0;
  for (auto _ : state) {
    TfrmPDCAuth dialog;
    dialog.SetArchivePath(QStringLiteral("smb://127.0.0.1:%1/archive/").arg(silent.serverPort()));
    dialog.show();
    TStallMeter meter;
    meter.Start();
    dialog.btnAuthTestClick();
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool stillWaiting = dialog.TestRunning();
    dialog.CancelTest();
    worst = std::max(worst, meter.Stop());
    if (!stillWaiting) state.SkipWithError("the logon did not wait on the silent server");
  }
  qDeleteAll(held);
  state.counters["max_stall_ms"] = worst;
}

}  // namespace

BENCHMARK(BM_ChartLoadStall)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ChartLoadCancel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LogonTestStall)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  TBenchMonth month(argc, argv);
  QApplication app(argc, argv);
  QTemporaryDir registry;
  qputenv("SONDEL_REGISTRY_DIR", registry.path().toLocal8Bit());
  TSondelSettingsScope settings;
  TTcpClientScope client;
  month.Write(2, WriteStallDay);
  gFiles = month.Files();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

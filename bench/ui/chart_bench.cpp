// The chart page's load and redraw: a month of one 32-slot receiver at one
// scan a minute (temperature/humidity transmitters: 64 series), written by the
// suite's writer into a temporary folder.
//   - CollectorOnly: ReadFiles of the month.
//   - ChartLoad: what the page does to show it (ReadFiles, LoadChart into the
//     plot, axes fitted); the counter "ratio" is its time over CollectorOnly's.
//   - Replot/<level>: one redraw of the full month's plot zoomed to a month,
//     a week, a day or an hour (1000 x 600 pixels, offscreen).
//   - Memory: heap bytes of the loaded chart per point, beyond the collector.
//
//   chart_bench [--days N] [google benchmark options]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <qcustomplot.h>

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "desktop/reports/rfdataexport.h"
#include "desktop/ui/pages/qcpchart.h"
#include "platform/datetimeformat.h"

namespace {

constexpr int kChannels = 32;
int gDays = 30;
QTemporaryDir* gDir = nullptr;
QStringList gFiles;

void MakeFixtures() {
  gDir = new QTemporaryDir();
  for (int day = 1; day <= gDays; ++day) {
    const TDateTime date = EncodeDate(2008, 1, 1) + (day - 1);
    const QString path = gDir->filePath(FormatDateTime("yyyy-mmm-dd", date) + QStringLiteral("_R1.drc"));
    TRFDataStreamWriter w;
    if (!w.Create(path, date, 2, 1440)) std::abort();
    TRFScan scan;
    for (int c = 1; c <= kChannels; ++c) {
      TRFScanChannel ch;
      ch.Channel = c;
      ch.SerialNumber = 20000 + c;
      ch.Name = QStringLiteral("Room %1").arg(c).toLatin1();
      ch.State = 1;
      ch.Port = 40;  // temperature and humidity
      ch.Size = 6;
      ch.SNR = 40;
      ch.Noise = 150;
      scan.Channels << ch;
    }
    for (int m = 0; m < 1440; ++m) {
      scan.Time = date + m / 1440.0 + 1.0 / 86400.0;
      for (int c = 0; c < kChannels; ++c) {
        scan.Channels[c].Temperature = 20 + c * 0.1 + (m % 60) * 0.01;
        scan.Channels[c].RelativeHumidity = 40 + (m % 120) * 0.05;
      }
      if (!w.WriteScan(scan)) std::abort();
    }
    w.Close();
    gFiles << path;
  }
}

size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

struct TLoadedChart {
  std::unique_ptr<QCustomPlot> plot = std::make_unique<QCustomPlot>();
  std::unique_ptr<TQCPChart> chart = std::make_unique<TQCPChart>(plot.get());
  TChartSeriesList series;
  int shown = 0;
  qint64 points = 0;

  void Load(TRFDataExport& exporter) {
    plot->resize(1000, 600);
    exporter.Collector->ReadFiles(gFiles);
    shown = exporter.LoadChart(chart.get(), &series, nullptr, true, true, false, false);
    chart->FitAxes();
    points = 0;
    for (TChartSeries* s : chart->Shown()) points += chart->PointCount(s);
  }
};

void BM_CollectorOnly(benchmark::State& state) {
  for (auto _ : state) {
    TRfDataCollector collector;
    benchmark::DoNotOptimize(collector.ReadFiles(gFiles));
  }
}

void BM_ChartLoad(benchmark::State& state) {
  qint64 points = 0;
  for (auto _ : state) {
    TRFDataExport exporter;
    TLoadedChart loaded;
    loaded.Load(exporter);
    points = loaded.points;
    if (loaded.shown != 2 * kChannels) state.SkipWithError("not every series was shown");
  }
  state.counters["points"] = double(points);
}

void BM_Replot(benchmark::State& state) {
  static std::unique_ptr<TLoadedChart> loaded;
  if (!loaded) {
    loaded = std::make_unique<TLoadedChart>();
    TRFDataExport exporter;
    loaded->Load(exporter);
    loaded->plot->show();
  }
  const double minutes[] = {gDays * 1440.0, 7 * 1440.0, 1440.0, 60.0};
  const QCPRange full = loaded->plot->xAxis->range();
  const double centre = full.center();
  const double half = minutes[state.range(0)] * 60 / 2;
  loaded->plot->xAxis->setRange(centre - half, centre + half);
  for (auto _ : state) loaded->plot->replot(QCustomPlot::rpImmediateRefresh);
  state.counters["points"] = double(loaded->points);
}

void BM_Memory(benchmark::State& state) {
  double perPoint = 0;
  for (auto _ : state) {
    TRFDataExport exporter;
    exporter.Collector->ReadFiles(gFiles);
    malloc_trim(0);
    const size_t before = HeapInUse();
    auto plot = std::make_unique<QCustomPlot>();
    TQCPChart chart(plot.get());
    TChartSeriesList series;
    exporter.LoadChart(&chart, &series, nullptr, true, true, false, false);
    // Series never shown keep no points (as on the page).
    for (const auto& entry : series)
      if (!entry.Series->Active) entry.Series->Reserve(0);
    malloc_trim(0);
    const size_t after = HeapInUse();
    qint64 points = 0;
    for (TChartSeries* s : chart.Shown()) points += chart.PointCount(s);
    perPoint = points > 0 ? double(after - before) / double(points) : 0;
  }
  state.counters["bytes_per_point"] = perPoint;
}

}  // namespace

BENCHMARK(BM_CollectorOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ChartLoad)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Replot)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--days") == 0) {
      gDays = std::atoi(argv[i + 1]);
      std::memmove(argv + i, argv + i + 2, sizeof(char*) * size_t(argc - i - 1));
      argc -= 2;
      break;
    }
  QApplication app(argc, argv);
  MakeFixtures();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete gDir;
  return 0;
}

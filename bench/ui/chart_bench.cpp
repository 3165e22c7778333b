// The chart page's load and redraw: a month of one 32-slot receiver at one
// scan a minute (temperature/humidity transmitters: 64 series), written by the
// suite's writer into a temporary folder.
//   - CollectorOnly: ReadFiles of the month.
//   - CollectorWalk: ReadFiles and a walk over every minute: the collector
//     checks the files when it reads them and decodes the samples of each
//     minute when a walk reaches it, so this is what it needs to hand over
//     the month's readings.
//   - ChartLoad: what the page does to show it (ReadFiles, LoadChart into the
//     plot, axes fitted); the counter "ratio" is its wall time over
//     CollectorOnly's, "ratio_walk" over CollectorWalk's; "cpu_ratio" and
//     "cpu_ratio_walk" compare the CPU time of all the process' threads (the
//     collector reads on both cores; the CPU column counts the main thread's).
//   - ChartLoadPaired: a collector walk and a chart load in turns, nine
//     pairs; "ratio_walk" is the median of their ratios: the figure to
//     quote, as it is the one least moved by this machine's drift.
//   - Replot/<level>: one redraw of the full month's plot zoomed to a month,
//     a week, a day or an hour (1000 x 600 pixels, offscreen).
//   - Memory: heap bytes of the loaded chart per point, beyond the collector
//     after ReadFiles ("bytes_per_point"); "walk_bytes_per_point" is what the
//     collector itself keeps after a walk (its read buffers), and
//     "chart_bytes_per_point" the chart's own bytes beyond that.
//
//   chart_bench [--days N] [google benchmark options]
//
// The rows run a fixed two iterations, and a process' first load pays for
// fresh heap pages: compare figures over --benchmark_repetitions=4 or more
// (the fastest repetition of each row), on a machine doing nothing else.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "bench/support/benchmonth.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "desktop/reports/rfdataexport.h"
#include "desktop/ui/pages/qcpchart.h"

namespace {

constexpr int kChannels = 32;
TBenchMonth* gMonth = nullptr;
QStringList gFiles;

// Every slot a temperature/humidity transmitter.
void WriteChartDay(const QString& path, TDateTime date, int) {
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
}

size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// Wall and whole-process CPU seconds of one iteration, for the ratios.
struct TTimes {
  double wall = 0, cpu = 0;
};
TTimes Now() {
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  const auto wall = std::chrono::steady_clock::now().time_since_epoch();
  return {std::chrono::duration<double>(wall).count(), double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9};
}
TTimes gCollectorOnly, gCollectorWalk;  // per iteration, from their rows

// Wall and CPU time per iteration of a row's loop.
template <typename F>
TTimes Timed(benchmark::State& state, F&& iteration) {
  TTimes sum;
  for (auto _ : state) {
    const TTimes start = Now();
    iteration();
    const TTimes end = Now();
    sum.wall += end.wall - start.wall;
    sum.cpu += end.cpu - start.cpu;
  }
  const double n = double(qMax<benchmark::IterationCount>(1, state.iterations()));
  return {sum.wall / n, sum.cpu / n};
}

int WalkAll(TRfDataCollector& collector) {
  int samples = 0;
  const bool walk = collector.First();
  do samples += collector.CurrentList()->Count();
  while (walk && collector.Next());
  return samples;
}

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
  gCollectorOnly = Timed(state, [] {
    TRfDataCollector collector;
    benchmark::DoNotOptimize(collector.ReadFiles(gFiles));
  });
}

void BM_CollectorWalk(benchmark::State& state) {
  gCollectorWalk = Timed(state, [] {
    TRfDataCollector collector;
    collector.ReadFiles(gFiles);
    benchmark::DoNotOptimize(WalkAll(collector));
  });
}

void BM_ChartLoad(benchmark::State& state) {
  qint64 points = 0;
  const TTimes load = Timed(state, [&] {
    TRFDataExport exporter;
    TLoadedChart loaded;
    loaded.Load(exporter);
    points = loaded.points;
    if (loaded.shown != 2 * kChannels) state.SkipWithError("not every series was shown");
  });
  state.counters["points"] = double(points);
  if (gCollectorOnly.wall > 0) {
    state.counters["ratio"] = load.wall / gCollectorOnly.wall;
    state.counters["cpu_ratio"] = load.cpu / gCollectorOnly.cpu;
  }
  if (gCollectorWalk.wall > 0) {
    state.counters["ratio_walk"] = load.wall / gCollectorWalk.wall;
    state.counters["cpu_ratio_walk"] = load.cpu / gCollectorWalk.cpu;
  }
}

// The same two measures taken in turns: each iteration walks the collector,
// then loads the chart, a second apart. This machine's speed drifts from
// minute to minute; rows run one after the other see different machines,
// pairs see the same one. "ratio_walk" is the median of the pairs' ratios.
void BM_ChartLoadPaired(benchmark::State& state) {
  std::vector<double> ratios;
  for (auto _ : state) {
    TTimes start = Now();
    {
      TRfDataCollector collector;
      collector.ReadFiles(gFiles);
      benchmark::DoNotOptimize(WalkAll(collector));
    }
    const double walk = Now().wall - start.wall;
    start = Now();
    {
      TRFDataExport exporter;
      TLoadedChart loaded;
      loaded.Load(exporter);
      if (loaded.shown != 2 * kChannels) state.SkipWithError("not every series was shown");
    }
    ratios.push_back((Now().wall - start.wall) / walk);
  }
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) {
    const size_t n = ratios.size();
    state.counters["ratio_walk"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    state.counters["ratio_walk_max"] = ratios.back();
  }
}

void BM_Replot(benchmark::State& state) {
  static std::unique_ptr<TLoadedChart> loaded;
  if (!loaded) {
    loaded = std::make_unique<TLoadedChart>();
    TRFDataExport exporter;
    loaded->Load(exporter);
    loaded->plot->show();
  }
  const double minutes[] = {gMonth->Days() * 1440.0, 7 * 1440.0, 1440.0, 60.0};
  const QCPRange full = loaded->plot->xAxis->range();
  const double centre = full.center();
  const double half = minutes[state.range(0)] * 60 / 2;
  loaded->plot->xAxis->setRange(centre - half, centre + half);
  for (auto _ : state) loaded->plot->replot(QCustomPlot::rpImmediateRefresh);
  state.counters["points"] = double(loaded->points);
}

void BM_Memory(benchmark::State& state) {
  double perPoint = 0, walkPerPoint = 0, chartPerPoint = 0;
  for (auto _ : state) {
    TRFDataExport exporter;
    exporter.Collector->ReadFiles(gFiles);
    malloc_trim(0);
    const size_t before = HeapInUse();
    WalkAll(*exporter.Collector);
    malloc_trim(0);
    const size_t walked = HeapInUse();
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
    if (points == 0) continue;
    perPoint = (double(after) - double(before)) / double(points);
    walkPerPoint = (double(walked) - double(before)) / double(points);
    chartPerPoint = (double(after) - double(walked)) / double(points);
  }
  state.counters["bytes_per_point"] = perPoint;
  state.counters["walk_bytes_per_point"] = walkPerPoint;
  state.counters["chart_bytes_per_point"] = chartPerPoint;
}

}  // namespace

BENCHMARK(BM_CollectorOnly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CollectorWalk)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ChartLoad)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ChartLoadPaired)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Replot)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  TBenchMonth month(argc, argv);
  QApplication app(argc, argv);
  month.Write(1, WriteChartDay);
  gMonth = &month;
  gFiles = month.Files();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

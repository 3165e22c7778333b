// The monthly report over a month of 8 receivers x 32 transmitters at one scan
// a minute (files written by the suite's writer into a temporary data path):
// reading, statistics and layout, beside plain MD5 over the same files.
//
//   reports_bench [--days N] [google benchmark options]

#include <sys/resource.h>
#include <time.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

#include "common/sondelsettings.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "platform/daynumber.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/rfdatareporter.h"

namespace {

constexpr int kReceivers = 8;
constexpr int kChannels = 32;
// March 2008, so main caps --days at 31.
constexpr int kYear = 2008, kMonth = 3;
int gDays = 31;

QTemporaryDir* gDir = nullptr;
QStringList gFiles;
qint64 gBytes = 0;
// Overwritten on each MD5 iteration, so the last of the three stays. If it stays 0, x_md5 is
// reported as 0.
double gMd5Seconds = 0;

void MakeFixtures() {
  gDir = new QTemporaryDir();
  // Set before any settings object exists, so the settings are kept under the temporary folder.
  qputenv("SONDEL_REGISTRY_DIR", gDir->filePath("registry").toLocal8Bit());
  qputenv("SONDEL_APP_DIR", gDir->filePath("app").toLocal8Bit());
  // Indexed by channel % 4: channel 1 gets port 40 and size 6, channel 2 gets 48 and 2, and
  // channels 3 and 4 get 16 and 2.
  const uint8_t ports[] = {16, 40, 48, 16};
  const uint8_t sizes[] = {2, 6, 2, 2};
  const QString month = gDir->filePath(QStringLiteral("data/%1-%2").arg(kYear).arg(kMonth, 2, 10, QLatin1Char('0')));
  QDir().mkpath(month);
  for (int day = 1; day <= gDays; ++day) {
    const double date = EncodeDate(kYear, kMonth, day);
    for (int r = 1; r <= kReceivers; ++r) {
      const QString path =
          month + "/" +
          TRfDataReporter::DataFileName(kYear, kMonth, day, QStringLiteral("R%1").arg(r)).section('\\', 1);
      TRFDataStreamWriter w;
      if (!w.Create(path, date, 2, 1440)) std::abort();
      TRFScan scan;
      for (int c = 1; c <= kChannels; ++c) {
        TRFScanChannel ch;
        ch.Channel = c;
        // For example, receiver 3, channel 7 gives 10307; channels stay below 100, so each
        // receiver's serials are distinct.
        ch.SerialNumber = 10000 + r * 100 + c;
        ch.Name = QByteArray("Tx-") + QByteArray::number(ch.SerialNumber);
        ch.State = 1;
        ch.Port = ports[c % 4];
        ch.Size = sizes[c % 4];
        scan.Channels.append(ch);
      }
      for (int m = 0; m < 1440; ++m) {
        // Each minute's scan is stamped 5 seconds past the minute.
        scan.Time = date + m / 1440.0 + 5.0 / 86400.0;
        for (auto& ch : scan.Channels) {
          // Port-48 channels start at -20 and the rest at 4, then add 0 to 9.9; for example minute
          // 10 on channel 2 gives (70 + 2) % 100 = 72, so -12.8.
          ch.Temperature = (ch.Port == 48 ? -20.0 : 4.0) + ((m * 7 + ch.Channel) % 100) / 10.0;
          ch.RelativeHumidity = 40 + ((m + ch.Channel) % 300) / 10.0;
        }
        if (!w.WriteScan(scan)) std::abort();
      }
      w.Close();
      gFiles.append(path);
      gBytes += QFileInfo(path).size();
    }
  }
}

// Process CPU time: the machine may be busy with other work, and the report
// runs on one thread, so CPU seconds compare fairly with the MD5 run.
double CpuSeconds() {
  // Process CPU time includes every thread, not only the calling one.
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // ru_maxrss is in kB on Linux, and it covers the process's whole life, fixture writing included.
  return u.ru_maxrss;
}

void BM_Md5OfTheMonth(benchmark::State& state) {
  for (auto _ : state) {
    const double start = CpuSeconds();
    // Unlike the report, these files are read from disk through QIODevice on each pass.
    for (const QString& f : gFiles) {
      QFile file(f);
      file.open(QIODevice::ReadOnly);
      QCryptographicHash md5(QCryptographicHash::Md5);
      md5.addData(&file);
      benchmark::DoNotOptimize(md5.result());
    }
    gMd5Seconds = CpuSeconds() - start;
  }
  state.SetBytesProcessed(state.iterations() * gBytes);
}

// Notes when the statistics pass hands over to the layout.
class TPhaseClock : public TRfProgress {
 public:
  explicit TPhaseClock(double start) : fStart(start) {}
  void SetCaption(const QString& text) override {
    // Records CPU time since start whenever this caption appears; if it never does, StatsDone
    // stays 0.
    if (text == QLatin1String("Generating Report")) StatsDone = CpuSeconds() - fStart;
  }
  void SetMin(int) override {}
  void SetMax(int) override {}
  void SetPosition(int) override {}
  double StatsDone = 0;

 private:
  double fStart;
};

double gReportSeconds = 0;

// The CPU time is split into phases: read is setup up to AddReceiver, stats runs until the
// "Generating Report" caption, and layout runs from there until Executor receives the project. For
// example, read 0.2, StatsDone 1.5 and total 2.3 give stats 1.3 and layout 0.8.
void BM_MonthlyReport(benchmark::State& state) {
  TSondelSettingsScope settings;
  // The report looks for its files under this data path, where MakeFixtures wrote the month
  // folder.
  gSondelSettings->SetSessionDataPath(gDir->filePath("data"));
  double read = 0, stats = 0, layout = 0, total = 0;
  int sections = 0, pages = 0;
  for (auto _ : state) {
    const double start = CpuSeconds();
    TPhaseClock clock(start);
    TRfMonthlyStats report;
    report.Year = kYear;
    report.Month = kMonth;
    report.Progress = &clock;
    for (int r = 1; r <= kReceivers; ++r) report.AddReceiver(QStringLiteral("R%1").arg(r));
    read = CpuSeconds() - start;
    // total is taken when the finished project is handed over, so nothing done after Executor
    // returns is counted.
    report.Executor = [&](const TReportProject& project) {
      total = CpuSeconds() - start;
      pages = project.PageCount();
    };
    report.Generate(false);
    stats = clock.StatsDone - read;
    layout = total - clock.StatsDone;
    sections = report.Stats->SectionCount();
  }
  gReportSeconds = total;
  // CPU seconds of each phase.
  state.counters["read_s"] = read;
  state.counters["stats_s"] = stats;
  state.counters["layout_s"] = layout;
  state.counters["total_s"] = total;
  state.counters["md5_s"] = gMd5Seconds;
  state.counters["x_md5"] = gMd5Seconds > 0 ? total / gMd5Seconds : 0;
  state.counters["sections"] = sections;
  state.counters["pages"] = pages;
  state.counters["peak_rss_MB"] = PeakRssKb() / 1024.0;
  state.SetBytesProcessed(state.iterations() * gBytes);
}

}  // namespace

BENCHMARK(BM_Md5OfTheMonth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MonthlyReport)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--days") == 0) {
      // Clamped to 1..31, since March has 31 days; the memmove drops the flag and its value, null
      // end included, before benchmark::Initialize parses argv.
      gDays = std::max(1, std::min(31, std::atoi(argv[i + 1])));
      std::memmove(argv + i, argv + i + 2, sizeof(char*) * size_t(argc - i - 1));
      argc -= 2;
      break;
    }
  QElapsedTimer t;
  t.start();
  MakeFixtures();
  std::printf("fixtures: %lld files, %.1f MB, written in %.1f s\n", (long long)gFiles.size(), gBytes / 1e6,
              t.nsecsElapsed() / 1e9);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Uses the last MD5 iteration's time and the report's total CPU time.
  std::printf(
      "CPU time: MD5 of the files %.3f s (%.0f MB/s); monthly report %.3f s = %.2f x the MD5 time (target: under 3); "
      "peak RSS %.0f MB\n",
      gMd5Seconds, gBytes / 1e6 / gMd5Seconds, gReportSeconds, gReportSeconds / gMd5Seconds, PeakRssKb() / 1024.0);
  delete gDir;
  return 0;
}

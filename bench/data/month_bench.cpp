// One month of data, measured the way a user meets it, beside md5sum of the
// same files in the same run:
//   1. drc verify over every file (both cores)      rate vs md5sum's rate
//   2. ReadFiles + a full First/Next walk            rate vs md5sum's rate
//   3. sondel-report monthly for the 8 receivers     wall time vs md5sum's
//   4. peak memory of that report                    bytes per sample
// The month (8 receivers x 32 transmitters, one scan a minute, 31 days, each
// day with its own scan times) is written once with the data writer into a
// cache folder and reused by later runs.
//
// The report is run in turns with md5sum (--pairs of them): the machine's
// speed may drift within a minute, and each report is compared with the
// md5sum run beside it; the row gives the median of those ratios.
//
//   month_bench [--cache DIR] [--days N] [--pairs N]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "desktop/data/rfdatacollector.h"
#include "bench/support/benchday.h"
#include "nvlib/nvutils.h"
#include "platform/datetimeformat.h"

extern char** environ;

namespace {

constexpr int kReceivers = 8;
constexpr int kChannels = 32;
constexpr int kYear = 2008, kMonth = 1;

struct TRun {
  double seconds = 0;
  long peakKb = 0;  // of the child
  int status = -1;
};

// Runs a program with its output thrown away; wall time and peak memory.
TRun Run(const QStringList& command, const QStringList& extraEnv = {}) {
  std::vector<QByteArray> store;
  std::vector<char*> argv, envp;
  for (const QString& a : command) store.push_back(a.toLocal8Bit());
  for (auto& b : store) argv.push_back(b.data());
  argv.push_back(nullptr);
  std::vector<QByteArray> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  for (const QString& e : extraEnv) envStore.push_back(e.toLocal8Bit());
  for (auto& b : envStore) envp.push_back(b.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  TRun r;
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    std::exit(1);
  }
  rusage ru{};
  wait4(pid, &r.status, 0, &ru);
  r.seconds = double(t.nsecsElapsed()) / 1e9;
  r.peakKb = ru.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

long PeakKbSelf() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The month under root/"2008-01", named as the report asks for it.
QStringList MakeMonth(const QString& root, int days) {
  const QString folder = root + QStringLiteral("/2008-01");
  const QString stamp = folder + QStringLiteral("/.complete-%1").arg(days);
  QStringList files;
  for (int day = 1; day <= days; ++day)
    for (int r = 1; r <= kReceivers; ++r)
      files << folder + QStringLiteral("/2008-jan-%1_R%2.drc").arg(day, 2, 10, QLatin1Char('0')).arg(r);
  if (QFileInfo::exists(stamp)) return files;
  std::fprintf(stderr, "writing %d days x %d receivers x %d channels into %s ...\n", days, kReceivers, kChannels,
               qPrintable(folder));
  QDir().mkpath(folder);
  int index = 0;
  for (int day = 1; day <= days; ++day) {
    const TDateTime date = EncodeDate(kYear, kMonth, day);
    for (int r = 1; r <= kReceivers; ++r) {
      // Every day and receiver scans at its own second of the minute.
      WriteBenchDay(files[index++], {date, r, kChannels, (day * 13 + r * 7) % 60, day, true});
    }
  }
  QFile(stamp).open(QIODevice::WriteOnly);
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString cache = QDir::tempPath() + QStringLiteral("/sondel-month-bench");
  int days = 31, pairs = 5;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QLatin1String("--cache")) cache = args[i + 1];
    if (args[i] == QLatin1String("--days")) days = std::max(1, args[i + 1].toInt());
    if (args[i] == QLatin1String("--pairs")) pairs = std::max(1, args[i + 1].toInt());
  }
  const QStringList files = MakeMonth(cache, days);
  qint64 bytes = 0;
  for (const QString& f : files) bytes += QFileInfo(f).size();
  const double samples = double(days) * kReceivers * kChannels * 1440;
  const QString bin = QCoreApplication::applicationDirPath();
  std::printf("month: %lld files, %.0f MB, %.1f M samples; load average before: ", (long long)files.size(), bytes / 1e6,
              samples / 1e6);
  QFile load(QStringLiteral("/proc/loadavg"));
  if (load.open(QIODevice::ReadOnly)) std::printf("%s", load.readAll().constData());
  load.close();

  // md5sum before and after the others; the faster run is the reference.
  const TRun md5a = Run(QStringList{QStringLiteral("/usr/bin/md5sum")} + files);

  const TRun verify = Run(QStringList{bin + QStringLiteral("/drc"), QStringLiteral("verify")} + files);

  QElapsedTimer t;
  t.start();
  int64_t seen = 0, slotCount = 0;
  double readSeconds = 0;
  {
    TRfDataCollector c;
    c.ReadFiles(files);
    readSeconds = double(t.nsecsElapsed()) / 1e9;
    if (c.First()) {
      do {
        const TSondelSampleList* list = c.CurrentList();
        for (int i = 0; i < list->Count(); ++i) seen += list->GetSample(i)->THData.serialNumber != 0;
        ++slotCount;
      } while (c.Next());
    }
  }
  const double walkSeconds = double(t.nsecsElapsed()) / 1e9;
  const long walkPeakKb = PeakKbSelf();

  QTemporaryDir out;
  QStringList report{bin + QStringLiteral("/sondel-report"),
                     QStringLiteral("monthly"),
                     QStringLiteral("--year"),
                     QString::number(kYear),
                     QStringLiteral("--month"),
                     QString::number(kMonth),
                     QStringLiteral("--data-path"),
                     cache,
                     QStringLiteral("--pdf"),
                     out.filePath(QStringLiteral("month.pdf")),
                     QStringLiteral("--stats"),
                     out.filePath(QStringLiteral("month.json"))};
  for (int r = 1; r <= kReceivers; ++r) report << QStringLiteral("--receiver") << QStringLiteral("R%1").arg(r);
  const QStringList env{QStringLiteral("SONDEL_REGISTRY_DIR=") + out.filePath(QStringLiteral("reg")),
                        QStringLiteral("SONDEL_APP_DIR=") + out.filePath(QStringLiteral("app")),
                        QStringLiteral("HOME=") + out.path(), QStringLiteral("XDG_RUNTIME_DIR=") + out.path()};
  QDir().mkpath(out.filePath(QStringLiteral("reg")));
  QDir().mkpath(out.filePath(QStringLiteral("app")));
  std::vector<TRun> reports, md5s;
  std::vector<double> ratios;
  for (int k = 0; k < pairs; ++k) {
    md5s.push_back(Run(QStringList{QStringLiteral("/usr/bin/md5sum")} + files));
    reports.push_back(Run(report, env));
    ratios.push_back(reports.back().seconds / md5s.back().seconds);
  }
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  const double medianRatio = sorted[sorted.size() / 2];
  TRun monthly = reports.front();
  for (const TRun& r : reports) {
    monthly.peakKb = std::max(monthly.peakKb, r.peakKb);
    if (r.status != 0) monthly.status = r.status;
  }
  std::vector<double> times;
  for (const TRun& r : reports) times.push_back(r.seconds);
  std::sort(times.begin(), times.end());
  monthly.seconds = times[times.size() / 2];

  const TRun md5b = Run(QStringList{QStringLiteral("/usr/bin/md5sum")} + files);
  const double md5 = std::min(md5a.seconds, md5b.seconds);
  load.close();
  if (load.open(QIODevice::ReadOnly)) std::printf("load average after: %s", load.readAll().constData());
  std::printf("md5sum: %.2f s and %.2f s (%.0f MB/s at best)\n", md5a.seconds, md5b.seconds, bytes / 1e6 / md5);
  std::printf("%-46s %8s %10s %10s\n", "measure", "seconds", "ratio", "target");
  std::printf("%-46s %8.2f %10.2f %10s\n", "drc verify throughput / md5sum's", verify.seconds, md5 / verify.seconds,
              ">= 1.0");
  std::printf("%-46s %8.2f %10.2f %10s\n", "ReadFiles + First/Next walk / md5sum's rate", walkSeconds,
              md5 / walkSeconds, ">= 0.6");
  std::printf("%-46s %8.2f %10.2f %10s\n", "sondel-report monthly, time / md5sum's time", monthly.seconds, medianRatio,
              "<= 2");
  std::printf("%-46s %8.0f %10.1f %10s\n", "report peak MiB, bytes per sample", monthly.peakKb / 1024.0,
              monthly.peakKb * 1024.0 / samples, "<= 20");
  std::printf("(report and md5sum in %d pairs, run in turns; each report's time / its md5sum's:", pairs);
  for (size_t k = 0; k < ratios.size(); ++k)
    std::printf(" %.2f/%.2f=%.2f", reports[k].seconds, md5s[k].seconds, ratios[k]);
  std::printf(")\n");
  std::printf("(ReadFiles %.2f s, then the walk %.2f s)\n", readSeconds, walkSeconds - readSeconds);
  std::printf("(walk: %lld slots, %lld samples, this process's peak %.0f MiB = %.1f bytes per sample)\n",
              (long long)slotCount, (long long)seen, walkPeakKb / 1024.0, walkPeakKb * 1024.0 / samples);
  if (verify.status != 0 || monthly.status != 0)
    std::printf("warning: drc verify exited %d, sondel-report %d\n", WEXITSTATUS(verify.status),
                WEXITSTATUS(monthly.status));
  return 0;
}

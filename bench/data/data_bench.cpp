// Data file reading and collecting, beside plain MD5 over the same bytes.
// Fixtures: one month of 8 receivers x 32 transmitters at one scan a minute,
// written by the suite's writer into a temporary folder.
//
//   data_bench [--days N] [google benchmark options]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/resource.h>
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/md5lanes.h"
#include "desktop/data/rfdatastream.h"
#include "bench/support/benchday.h"
#include "desktop/data/samplebuffer.h"
#include "platform/datetimeformat.h"

namespace {

// Each fixture day is one file per receiver, each file carrying kChannels transmitters, so a run
// writes kReceivers x gDays files (8 x 31 = 248 by default).
constexpr int kReceivers = 8;
constexpr int kChannels = 32;
// main replaces this from --days, raising anything below 1 to 1.
int gDays = 31;

// Created on the heap in MakeFixtures so the folder outlives every benchmark; main deletes it
// last, and the folder and its files go with it.
QTemporaryDir* gDir = nullptr;
QStringList gFiles;      // every file of the month
// Kept in memory so the per-day benchmarks time hashing and parsing without any disk reads; it
// holds kReceivers entries.
QList<QByteArray> gDay;  // the bytes of the first day's files
int64_t gMonthBytes = 0;
int64_t gDayBytes = 0;
// Set by MeasureMd5Rate in main before any benchmark is registered; the pct_of_MD5 counters divide
// by it.
double gMd5Rate = 0;  // bytes per second, set by the MD5 benchmark

void MakeFixtures() {
  gDir = new QTemporaryDir();
  for (int day = 1; day <= gDays; ++day) {
    const TDateTime date = EncodeDate(2008, 1, day);
    for (int r = 1; r <= kReceivers; ++r) {
      const QString path = gDir->filePath(FormatDateTime("yyyy-mmm-dd", date) + QStringLiteral("_R%1.drc").arg(r));
      WriteBenchDay(path, {date, r, kChannels});
      gFiles << path;
      // The size is read back after WriteBenchDay returns, so it is the finished file's size.
      const qint64 size = QFileInfo(path).size();
      gMonthBytes += size;
      // Only day 1 is loaded into memory; the per-day benchmarks use these 8 files.
      if (day == 1) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        gDay << f.readAll();
        gDayBytes += size;
      }
    }
  }
}

// CPU time of this thread: the machine is shared, wall time is not ours.
double CpuSeconds() {
  // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so work on other threads is left out;
  // for example tv_sec 2 and tv_nsec 500000000 give 2.5.
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Peak resident memory (kB) since the last reset.
long PeakKb() {
  // Parses a line such as "VmHWM:   123456 kB": mid(6) drops the tag, trimmed() strips the spaces,
  // and the first space-separated word gives 123456. It returns 0 if the file cannot be opened or
  // has no such line.
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}
// Same parse as PeakKb, but for the current resident size; "VmRSS:" is also six characters, so
// mid(6) fits here too.
long CurrentKb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}
void ResetPeak() {
  // Writing 5 to clear_refs makes Linux reset the peak resident size to the current one. If the
  // open fails, the peak keeps counting from process start.
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Each day file is hashed on its own with a reset in between, matching one checksum per file; one
// iteration is gDayBytes bytes.
void BM_Md5(benchmark::State& state) {
  QCryptographicHash hash(QCryptographicHash::Md5);
  for (auto _ : state) {
    for (const QByteArray& file : gDay) {
      hash.reset();
      hash.addData(file);
      benchmark::DoNotOptimize(hash.resultView().data());
    }
  }
  state.SetBytesProcessed(state.iterations() * gDayBytes);
}

// The MD5 rate outside the framework's counters, for the ratios below.
void MeasureMd5Rate() {
  // The loop only checks the clock after a whole pass over the day's files, so it runs at least
  // 1.5 CPU seconds and can run longer by up to one pass.
  QCryptographicHash hash(QCryptographicHash::Md5);
  int64_t bytes = 0;
  const double start = CpuSeconds();
  while (CpuSeconds() - start < 1.5) {
    for (const QByteArray& file : gDay) {
      hash.reset();
      hash.addData(file);
      benchmark::DoNotOptimize(hash.resultView().data());
      bytes += file.size();
    }
  }
  gMd5Rate = double(bytes) / (CpuSeconds() - start);
}

// Scan checksums side by side: 64 blocks of a 32-channel scan per round.
// The argument is the lane count; 1 is OpenSSL, one block after another.
void BM_Md5Lanes(benchmark::State& state) {
  // The count is read back to see whether it was accepted; a different value means this processor
  // lacks that lane width. Both ways out set it back to 0, so later benchmarks do not keep this
  // count.
  SetMd5LaneCount(int(state.range(0)));
  if (Md5LaneCount() != state.range(0)) {
    state.SkipWithError("not on this processor");
    SetMd5LaneCount(0);
    return;
  }
  // Copies of one block; the non-const data() below makes each QByteArray copy detach into its own
  // buffer, so the lanes read 64 separate regions holding the same bytes.
  const QByteArray block = TSondelSampleBufferMulti().CurrentBlock();
  std::vector<QByteArray> blocks(64, block);
  std::vector<const uint8_t*> data;
  for (QByteArray& b : blocks) data.push_back(reinterpret_cast<const uint8_t*>(b.data()));
  // One 16-byte MD5 digest for each block.
  std::vector<uint8_t[16]> digests(blocks.size());
  for (auto _ : state) {
    if (!Md5Lanes(data.data(), size_t(block.size()), data.size(), digests.data())) {
      state.SkipWithError("MD5 is not available");
      break;
    }
    benchmark::DoNotOptimize(digests.data());
  }
  // One iteration is 64 blocks, so bytes = iterations x 64 x block size.
  state.SetBytesProcessed(state.iterations() * int64_t(blocks.size()) * block.size());
  SetMd5LaneCount(0);
}

void BM_StreamReadVerify(benchmark::State& state) {
  TRFDataStream stream;
  TSondelSampleBufferMulti buffer;
  int64_t scans = 0;
  // CPU time is taken around the whole loop rather than from the framework's timer, so the rate is
  // CPU bytes per second, directly comparable with gMd5Rate.
  const double start = CpuSeconds();
  for (auto _ : state) {
    for (const QByteArray& file : gDay) {
      stream.OpenData(file);
      while (stream.ReadScan(buffer)) ++scans;
      if (stream.ErrorCode() != 0) state.SkipWithError("damaged fixture");
    }
  }
  const double rate = double(state.iterations() * gDayBytes) / (CpuSeconds() - start);
  state.SetBytesProcessed(state.iterations() * gDayBytes);
  // scans counts every pass, so dividing by iterations gives the scans in one day's files.
  state.counters["scans"] = double(scans) / double(state.iterations());
  state.counters["MD5_MBps"] = gMd5Rate / 1e6;
  state.counters["pct_of_MD5"] = 100.0 * rate / gMd5Rate;
}

// The same, a batch of scans at a time with their checksums compared side
// by side, as the collector and drc read.
void BM_StreamReadScans(benchmark::State& state) {
  TRFDataStream stream;
  constexpr int kBatch = 32;
  std::vector<std::unique_ptr<TSondelSampleBuffer>> buffers;
  std::vector<TSondelSampleBuffer*> batch;
  // emplace_back returns the new unique_ptr; buffers owns the objects, so the raw pointers in
  // batch stay valid when the vector reallocates.
  for (int k = 0; k < kBatch; ++k) batch.push_back(buffers.emplace_back(NewSampleBuffer(2)).get());
  std::vector<TRFDataStream::TScanRead> reads(kBatch);
  int64_t scans = 0;
  const double start = CpuSeconds();
  for (auto _ : state) {
    for (const QByteArray& file : gDay) {
      stream.OpenData(file);
      while (const int n = stream.ReadScans(batch.data(), kBatch, reads.data())) scans += n;
      if (stream.ErrorCode() != 0) state.SkipWithError("damaged fixture");
    }
  }
  const double rate = double(state.iterations() * gDayBytes) / (CpuSeconds() - start);
  state.SetBytesProcessed(state.iterations() * gDayBytes);
  state.counters["scans"] = double(scans) / double(state.iterations());
  state.counters["pct_of_MD5"] = 100.0 * rate / gMd5Rate;
}

void BM_CollectMonth(benchmark::State& state) {
  for (auto _ : state) {
    // RSS is sampled before the peak reset, so peak - before below is the growth during collection
    // alone.
    const long before = CurrentKb();
    ResetPeak();
    rusage ru0, ru1;
    getrusage(RUSAGE_THREAD, &ru0);
    const double start = CpuSeconds();
    TRfDataCollector collector;
    const int scans = collector.ReadFiles(gFiles);
    int64_t slotCount = 0, seen = 0;
    if (collector.First()) {
      do {
        ++slotCount;
        seen += collector.CurrentList()->Count();
      } while (collector.Next());
    }
    const double seconds = CpuSeconds() - start;
    getrusage(RUSAGE_THREAD, &ru1);
    const long peak = PeakKb();
    state.counters["sys_s"] =
        double(ru1.ru_stime.tv_sec - ru0.ru_stime.tv_sec) + (ru1.ru_stime.tv_usec - ru0.ru_stime.tv_usec) / 1e6;
    state.counters["minflt"] = double(ru1.ru_minflt - ru0.ru_minflt);
    const double user =
        double(ru1.ru_utime.tv_sec - ru0.ru_utime.tv_sec) + (ru1.ru_utime.tv_usec - ru0.ru_utime.tv_usec) / 1e6;
    state.counters["user_s"] = user;
    // The same ratio without the kernel's share (page faults, huge-page compaction).
    state.counters["pct_of_MD5_user"] = 100.0 * (double(gMonthBytes) / user) / gMd5Rate;
    const int64_t samples = seen;
    benchmark::DoNotOptimize(seen);
    // Registered with UseManualTime, so this thread-CPU figure, not wall time, is what the
    // framework reports.
    state.SetIterationTime(seconds);
    state.counters["scans"] = scans;
    state.counters["samples"] = double(samples);
    state.counters["slots"] = double(slotCount);
    state.counters["MB"] = double(gMonthBytes) / 1e6;
    state.counters["MBps"] = double(gMonthBytes) / 1e6 / seconds;
    state.counters["MD5_MBps"] = gMd5Rate / 1e6;
    state.counters["pct_of_MD5"] = 100.0 * (double(gMonthBytes) / seconds) / gMd5Rate;
    // For example, growth of 100000 kB over 11.4 M samples gives 102400000 / 11400000 ≈ 9 bytes
    // per sample.
    state.counters["peak_B_per_sample"] = double(peak - before) * 1024.0 / double(samples);
  }
}

}  // namespace

// Only the first --days is taken. The memmove shifts argv[i+2] through argv[argc] (including its
// null end) down by two, so benchmark::Initialize never sees the flag; with argc 5 and i 1, three
// pointers move and argc becomes 3.
int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--days") == 0) {
      gDays = std::max(1, std::atoi(argv[i + 1]));
      std::memmove(argv + i, argv + i + 2, sizeof(char*) * size_t(argc - i - 1));
      argc -= 2;
      break;
    }
  std::fprintf(stderr, "writing %d days x %d receivers x %d channels...\n", gDays, kReceivers, kChannels);
  // The fixtures must exist before MeasureMd5Rate, which hashes gDay, and both must come before
  // registration, since the counters read gMd5Rate.
  MakeFixtures();
  MeasureMd5Rate();
  {
    // Context for the collector figure: how fast this machine writes memory
    // it has just been given (the collection is mostly such memory).
    const size_t n = size_t(256) << 20;
    char* p = static_cast<char*>(std::malloc(n));
    // The first memset touches freshly allocated pages and pays for their page faults; the second
    // writes pages already mapped. The gap between the two rates is that first-touch cost.
    const double t0 = CpuSeconds();
    std::memset(p, 1, n);
    const double t1 = CpuSeconds();
    std::memset(p, 2, n);
    const double t2 = CpuSeconds();
    benchmark::DoNotOptimize(p);
    std::free(p);
    std::fprintf(stderr, "memory writes: first touch %.0f MB/s, again %.0f MB/s\n", n / 1e6 / (t1 - t0),
                 n / 1e6 / (t2 - t1));
  }
  std::fprintf(stderr, "fixtures: %lld bytes in %lld files; MD5 %.1f MB/s (CPU time)\n", (long long)gMonthBytes,
               (long long)gFiles.size(), gMd5Rate / 1e6);
  benchmark::RegisterBenchmark("MD5/day", BM_Md5)->Unit(benchmark::kMillisecond);
  // Lane counts 1, 8 and 16; any width the processor lacks is skipped by the benchmark itself.
  benchmark::RegisterBenchmark("Md5Lanes/64 scan blocks", BM_Md5Lanes)->Arg(1)->Arg(8)->Arg(16);
  benchmark::RegisterBenchmark("TRFDataStream/read+verify/day", BM_StreamReadVerify)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TRFDataStream/read+verify in batches/day", BM_StreamReadScans)
      ->Unit(benchmark::kMillisecond);
  // One iteration only, because each run rebuilds the whole month in memory and records peak
  // memory.
  benchmark::RegisterBenchmark("TRfDataCollector/ReadFiles+walk/month", BM_CollectMonth)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete gDir;
  return 0;
}

// Loading data files into the archive, against PostgreSQL's own COPY of the
// same rows from a CSV file as the ceiling; then on what was loaded a
// one-transmitter-month query and a site-month of statistics. Fixtures:
// 8 receivers x 32 transmitters at one scan a minute for --days days from
// 1 January 2008 (366: a year, 31: a month of 11.4 M samples a site),
// written by the suite's writer, loaded for --sites sites (two by default).
// A PostgreSQL server of its own runs in a temporary folder. Wall times:
// the server works in other processes. The query and the statistics read
// January (one partition) whatever the span loaded, after a vacuum.
//
//   archive_bench [--days N] [--sites N] [google benchmark options]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

#include "tools/archive/archivedb.h"
#include "tools/archive/archiveload.h"
#include "tools/archive/archivequery.h"
#include "tools/archive/archiveschema.h"
#include "common/sondelsettings.h"
#include "bench/support/benchday.h"
#include "platform/datetimeformat.h"
#include "tests/tools/archive/postgresserver.h"

namespace {

constexpr int kReceivers = 8;
constexpr int kChannels = 32;
int gDays = 31;
int gSites = 2;
QTemporaryDir* gDir = nullptr;
QStringList gFiles;
TPostgresServer* gServer = nullptr;
QString gLoadedDb;  // the archive the load made, for the query
long long gSamples = 0;
int gDbCount = 0;

void MakeFixtures() {
  gDir = new QTemporaryDir();
  for (int day = 1; day <= gDays; ++day) {
    const TDateTime date = EncodeDate(2008, 1, 1) + (day - 1);
    for (int r = 1; r <= kReceivers; ++r) {
      const QString path = gDir->filePath(FormatDateTime("yyyy-mmm-dd", date) + QStringLiteral("_R%1.drc").arg(r));
      WriteBenchDay(path, {date, r, kChannels});
      gFiles << path;
    }
  }
}

QString FreshArchive() {
  QString error;
  const QString conn = gServer->CreateDatabase(QStringLiteral("bench%1").arg(++gDbCount), &error);
  TArchiveDb db;
  if (conn.isEmpty() || !db.Connect(conn, &error) || !CreateArchiveSchema(db, QStringLiteral("UTC"), &error)) {
    std::fprintf(stderr, "archive_bench: %s\n", qPrintable(error));
    std::abort();
  }
  return conn;
}

void BM_ArchiveImport(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    gLoadedDb = FreshArchive();
    TArchiveDb db;
    db.Connect(gLoadedDb);
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    for (int site = 1; site <= gSites; ++site) {
      TArchiveLoader loader(db);
      if (!loader.SetSite(QStringLiteral("Site %1").arg(site), QStringLiteral("Europe/Berlin"))) std::abort();
      TLoadTotals totals;
      QStringList messages;
      if (!loader.ImportFiles(gFiles, totals, messages)) std::abort();
    }
    const double s = t.nsecsElapsed() / 1e9;
    state.PauseTiming();
    // Autovacuum follows a filling month (each partition asks for it after
    // every hundredth of growth) and leaves the key answering alone; the
    // bench does not wait for it but vacuums once.
    db.Exec("VACUUM (ANALYZE) readings");
    TArchiveResult r;
    db.Exec("SELECT count(*) FROM readings", {}, &r);
    gSamples = r.Int(0, 0);
    state.counters["samples"] = double(gSamples);
    state.counters["samples_per_s"] = gSamples / s;
    state.ResumeTiming();
  }
}

// The same rows as CSV, loaded with a bare COPY into an empty archive.
void BM_CopyCeiling(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QByteArray csv;
    TArchiveDb source;
    source.Connect(gLoadedDb);
    {
      PGresult* r = PQexec(source.Handle(), "COPY (SELECT * FROM readings) TO STDOUT WITH (FORMAT csv)");
      PQclear(r);
      char* line = nullptr;
      int n;
      while ((n = PQgetCopyData(source.Handle(), &line, 0)) > 0) {
        csv.append(line, n);
        PQfreemem(line);
      }
      while ((r = PQgetResult(source.Handle()))) PQclear(r);
    }
    const QString conn = FreshArchive();
    TArchiveResult months;
    source.Exec(
        "SELECT DISTINCT extract(year FROM time AT TIME ZONE 'UTC')::int, "
        "extract(month FROM time AT TIME ZONE 'UTC')::int FROM readings",
        {}, &months);
    QSet<QPair<int, int>> wanted;
    for (int i = 0; i < months.Rows(); ++i) wanted.insert({int(months.Int(i, 0)), int(months.Int(i, 1))});
    TArchiveDb db;
    db.Connect(conn);
    EnsureMonthPartitions(db, wanted);
    QTemporaryDir dir;
    QFile f(dir.filePath("rows.csv"));
    f.open(QIODevice::WriteOnly);
    f.write(csv);
    f.close();
    csv.clear();
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    // The CSV file read and sent as it stands, as psql's \copy does.
    f.open(QIODevice::ReadOnly);
    QString error;
    if (!db.Copy(QStringLiteral("COPY readings FROM STDIN WITH (FORMAT csv)"), f.readAll(), &error)) {
      std::fprintf(stderr, "archive_bench: %s\n", qPrintable(error));
      std::abort();
    }
    const double s = t.nsecsElapsed() / 1e9;
    TArchiveResult r;
    db.Exec("SELECT count(*) FROM readings", {}, &r);
    if (r.Int(0, 0) != gSamples) std::abort();
    state.counters["samples_per_s"] = gSamples / s;
  }
}

void BM_TransmitterMonthQuery(benchmark::State& state) {
  TArchiveDb db;
  db.Connect(gLoadedDb);
  QByteArray out;
  TTimeArgument from, to;
  ParseTimeArgument(QStringLiteral("2008-01-01T00:00"), from);
  ParseTimeArgument(QStringLiteral("2008-02-01T00:00"), to);
  QString error;
  for (auto _ : state) {
    if (!QueryReadings(db, 10101, QStringLiteral("Site 1"), from, to, QStringLiteral("csv"), out, &error)) {
      std::fprintf(stderr, "archive_bench: %s\n", qPrintable(error));
      std::abort();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rows"] = double(out.count('\n') - 1);
}

void BM_SiteMonthStats(benchmark::State& state) {
  TArchiveDb db;
  db.Connect(gLoadedDb);
  QByteArray out;
  QString error;
  for (auto _ : state) {
    if (!MonthStatsJson(db, QStringLiteral("Site 1"), 2008, 1, true, TQualitySettings(), out, &error)) {
      std::fprintf(stderr, "archive_bench: %s\n", qPrintable(error));
      std::abort();
    }
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_ArchiveImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CopyCeiling)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TransmitterMonthQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SiteMonthStats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc;) {
    int* target = std::strcmp(argv[i], "--days") == 0    ? &gDays
                  : std::strcmp(argv[i], "--sites") == 0 ? &gSites
                                                         : nullptr;
    if (!target) {
      ++i;
      continue;
    }
    *target = std::atoi(argv[i + 1]);
    for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
    argc -= 2;
  }
  if (gDays < 1 || gDays > 366) gDays = 31;
  if (gSites < 1 || gSites > 16) gSites = 2;
  QCoreApplication app(argc, argv);
  TSondelSettingsScope settings;
  TPostgresServer server;
  if (!server.Problem().isEmpty()) {
    std::fprintf(stderr, "archive_bench: %s\n", qPrintable(server.Problem()));
    return 1;
  }
  gServer = &server;
  MakeFixtures();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete gDir;
  return 0;
}

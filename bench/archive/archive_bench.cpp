// Loading data files into the archive, against PostgreSQL's own COPY of the
// same rows from a CSV file as the ceiling, and one transmitter-month query.
// Fixtures: 8 receivers x 32 transmitters at one scan a minute for --days
// days (31: the month of 11.4 M samples), written by the suite's writer. A
// PostgreSQL server of its own runs in a temporary folder. Wall times: the
// server works in other processes.
//
//   archive_bench [--days N] [google benchmark options]

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

#include "archivedb.h"
#include "archiveload.h"
#include "archivequery.h"
#include "archiveschema.h"
#include "common/sondelsettings.h"
#include "benchday.h"
#include "platform/datetimeformat.h"
#include "postgresserver.h"

namespace {

constexpr int kReceivers = 8;
constexpr int kChannels = 32;
int gDays = 31;
QTemporaryDir* gDir = nullptr;
QStringList gFiles;
TPostgresServer* gServer = nullptr;
QString gLoadedDb;  // the archive the load made, for the query
long long gSamples = 0;
int gDbCount = 0;

void MakeFixtures() {
  gDir = new QTemporaryDir();
  for (int day = 1; day <= gDays; ++day) {
    const TDateTime date = EncodeDate(2008, 1, day);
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
  if (conn.isEmpty() || !db.Connect(conn, &error) || !CreateArchiveSchema(db, &error)) {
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
    TArchiveLoader loader(db);
    loader.SetSite(QStringLiteral("Bench"));
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    TLoadTotals totals;
    QStringList messages;
    if (!loader.ImportFiles(gFiles, totals, messages)) std::abort();
    const double s = t.nsecsElapsed() / 1e9;
    state.PauseTiming();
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
    {
      TArchiveDb source;
      source.Connect(gLoadedDb);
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
    TArchiveDb db;
    db.Connect(conn);
    EnsureMonthPartition(db, 2008, 1);
    EnsureMonthPartition(db, 2008, 2);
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
  for (auto _ : state) {
    if (!QueryReadings(db, 10101, QDateTime(QDate(2008, 1, 1), QTime(0, 0)), QDateTime(QDate(2008, 2, 1), QTime(0, 0)),
                       QStringLiteral("csv"), out))
      std::abort();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rows"] = double(out.count('\n') - 1);
}

BENCHMARK(BM_ArchiveImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_CopyCeiling)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TransmitterMonthQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--days") == 0) {
      gDays = std::atoi(argv[i + 1]);
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  if (gDays < 1 || gDays > 31) gDays = 31;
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

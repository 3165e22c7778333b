// The audit trail under a busy site's changes: the cost of one recorded
// change (locked, chained, flushed to disk), of verifying a year, and the
// bytes a year takes. A busy year: 200 setting changes a day.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/auditformat.h"
#include "platform/auditlog.h"

namespace {
constexpr int kChangesPerDay = 200;

TAuditEntry Change(int i) {
  TAuditEntry e;
  e.event = QStringLiteral("setting");
  e.key = QStringLiteral("\\Software\\Nordvane\\Sondel\\Tx%1\\LowTemp").arg(1000 + i % 64);
  e.oldValue = 2.5 + i % 7;
  e.newValue = 3.5 + i % 5;
  return e;
}

qint64 FolderBytes(const QString& folder) {
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

void BM_RecordOneChange(benchmark::State& state) {
  QTemporaryDir dir;
  qputenv("SONDEL_AUDIT_DIR", dir.path().toLocal8Bit());
  int i = 0;
  for (auto _ : state) AppendAudit({Change(i++)});
  state.counters["bytes_per_entry"] = double(FolderBytes(dir.path())) / std::max(1, i);
  qunsetenv("SONDEL_AUDIT_DIR");
}
BENCHMARK(BM_RecordOneChange)->Unit(benchmark::kMicrosecond);

// A year written in batches of a day, then verified as sondel-audit does.
void BM_VerifyBusyYear(benchmark::State& state) {
  QTemporaryDir dir;
  qputenv("SONDEL_AUDIT_DIR", dir.path().toLocal8Bit());
  for (int day = 0; day < 365; ++day) {
    std::vector<TAuditEntry> batch;
    for (int i = 0; i < kChangesPerDay; ++i) batch.push_back(Change(day * kChangesPerDay + i));
    AppendAudit(batch);
  }
  qint64 entries = 0;
  for (auto _ : state) {
    QString problem;
    if (!VerifyAuditTrail(dir.path(), problem, &entries)) state.SkipWithError(qPrintable(problem));
  }
  state.counters["entries"] = double(entries);
  state.counters["year_MB"] = double(FolderBytes(dir.path())) / 1e6;
  qunsetenv("SONDEL_AUDIT_DIR");
}
BENCHMARK(BM_VerifyBusyYear)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();

// Download of data files through the protocol: the client's spool-and-decode
// against the simulated engine on loopback, and the decoder alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "common/sondelsettings.h"
#include "desktop/service_link/rfbase64.h"
#include "desktop/service_link/rftcpclient.h"
#include "outside/logging_engine/engineconfig.h"
#include "outside/logging_engine/loggingengine.h"

namespace {
// Shared setup for the download row: a temporary registry and settings, an engine config keeping
// one day of history, and a simulated engine whose data and config live in the temporary folder.
struct TFixture {
  QTemporaryDir dir;
  std::unique_ptr<TSondelSettingsScope> settings;
  TSondelLoggerEngine engine;
  TFixture() {
    // The variable is set in the constructor body, before the settings scope is made. The scope is
    // therefore held by pointer: a plain member would be built before this line runs.
    qputenv("SONDEL_REGISTRY_DIR", dir.path().toLocal8Bit());
    settings = std::make_unique<TSondelSettingsScope>();
    TEngineConfig cfg = TEngineConfig::Default();
    cfg.historyDays = 1;
    cfg.Save(dir.path() + "/engine.conf");
    TEngineOptions o;
    // Port 0 lets the system choose the port, which the row reads back through Port().
    o.port = 0;
    o.dataFolder = dir.path() + "/data";
    o.configPath = dir.path() + "/engine.conf";
    o.now = [] { return 46369.999; };  // a whole day of scans in one file
    engine.SetOptions(o);
    QString error;
    engine.Start(error);
  }
};

// The engine is started on first use, after main has made the QCoreApplication, and it lives until
// the process exits.
TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_FetchDataFile(benchmark::State& state) {
  TFixture& f = Fixture();
  TRfTCPClientConnection client;
  client.SetServer("127.0.0.1", f.engine.Port());
  client.SetDownloadFolder(f.dir.path() + "/dl");
  // The remote name uses a backslash between folder and file. The size check below opens the same
  // file under the engine's data folder with a slash.
  const QString name = "2026-12\\2026-Dec-13_USB32-2290.drc";
  const qint64 bytes = QFileInfo(f.dir.path() + "/data/2026-12/2026-Dec-13_USB32-2290.drc").size();
  for (auto _ : state) {
    QString local;
    client.FetchDataFile(name, local);
    // A size mismatch marks the row as errored instead of letting it time a partial transfer.
    if (QFileInfo(local).size() != bytes) state.SkipWithError("download incomplete");
  }
  // Throughput counts the decoded file's bytes on disk.
  state.SetBytesProcessed(state.iterations() * bytes);
  // Reported in decimal megabytes: 3,000,000 bytes shows as 3.0.
  state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_FetchDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeBase64File(benchmark::State& state) {
  QTemporaryDir dir;
  // 8 MiB of patterned bytes. The i >> 9 term shifts the pattern every 512 bytes. For example, i =
  // 513 gives 15904, whose low byte is 32.
  QByteArray raw(8 * 1024 * 1024, '\0');
  for (int i = 0; i < raw.size(); ++i) raw[i] = char(i * 31 + (i >> 9));
  const QByteArray b64 = raw.toBase64();
  QFile spool(dir.path() + "/spool");
  spool.open(QIODevice::WriteOnly);
  // The text is written as 76-character lines ended by CRLF, so the decoder has to step over line
  // breaks. The 11,184,812 encoded characters make 147,169 lines.
  for (qsizetype i = 0; i < b64.size(); i += 76) spool.write(b64.mid(i, 76) + "\r\n");
  spool.close();
  for (auto _ : state) benchmark::DoNotOptimize(DecodeBase64File(dir.path() + "/spool", dir.path() + "/out"));
  // Counted in decoded bytes: 8,388,608 per iteration.
  state.SetBytesProcessed(state.iterations() * raw.size());
}
BENCHMARK(BM_DecodeBase64File)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's thread runs an event loop
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

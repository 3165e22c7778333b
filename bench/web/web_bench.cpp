// sondel-web's answers as a browser gets them, without the sockets: the
// site's pages and API for 2 receivers x 32 transmitters (target: 50 ms each)
// and the chart data of a month of one transmitter from the site's data
// files, read through the collector (target: 300 ms).
//
//   web_bench [google benchmark options]
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/support/benchday.h"
#include "common/sondelsettings.h"
#include "outside/logging_engine/engineconfig.h"
#include "outside/logging_engine/enginesim.h"
#include "tools/web/sitemonitor.h"
#include "tools/web/webapp.h"

namespace {
constexpr TDateTime kNoon = 46369.5;  // 2026-12-13 12:00

// State shared by every row, built on first use and deleted in main after the runs. Settings,
// monitor and app are held by pointer so they are made only after the registry variable is set.
struct TBenchSite {
  QTemporaryDir dir;
  std::unique_ptr<TSondelSettingsScope> settings;
  std::unique_ptr<TSiteMonitor> site;
  std::unique_ptr<TWebApp> app;
  QByteArray cookie;
};
TBenchSite* gSite = nullptr;

// Two 32-channel receivers, every channel used, kinds in turn; their month
// of data files (receiver 1 only) in the data folder.
void MakeSite() {
  gSite = new TBenchSite;
  qputenv("SONDEL_REGISTRY_DIR", gSite->dir.filePath("registry").toLocal8Bit());
  gSite->settings = std::make_unique<TSondelSettingsScope>();
  // Set before GetLogFilename is asked for the data files' names below.
  gSondelSettings->SetDocsPath(gSite->dir.filePath("data"));
  // A reading marked as reached and logging, stamped with the current time.
  TSiteReading reading;
  reading.reached = true;
  reading.takenMs = QDateTime::currentMSecsSinceEpoch();
  reading.logging = true;
  reading.status << "Logging running";
  // kinds[c % 4] gives channel 1 Blue, channel 2 TempHumidity, channel 3 Pressure and channel 4
  // Red.
  const TSimKind kinds[] = {TSimKind::Red, TSimKind::Blue, TSimKind::TempHumidity, TSimKind::Pressure};
  for (int r = 1; r <= 2; ++r) {
    TSimReceiver rx;
    rx.name = QStringLiteral("R%1").arg(r);
    rx.type = 2;
    for (int c = 1; c <= 32; ++c) {
      TSimTransmitter tx;
      tx.channel = c;
      // Same serial rule as WriteBenchDay, so transmitter 10103 (receiver 1, channel 3) has data
      // in the files written below, which the transmitter and chart rows ask for.
      tx.serial = quint32(10000 + r * 100 + c);
      tx.kind = kinds[c % 4];
      tx.name = QStringLiteral("Room %1.%2").arg(r).arg(c);
      rx.transmitters << tx;
    }
    // Each receiver's transmitter table is built as at kNoon.
    reading.receivers << TSiteReading::TReceiver{rx.name, rx.type, BuildTransmitterTable(rx, kNoon), kNoon};
  }
  reading.alarms << "R1 3 10103 Room 1.3: temperature 25.0 above 8.0 since 2026-Dec-13 11:00";
  gSite->site = std::make_unique<TSiteMonitor>(3);
  gSite->site->Take(reading);
  gSite->app = std::make_unique<TWebApp>(TWebSettings{}, TWebUsers{}, gSite->site.get());
  // One session is opened once; every request carries its cookie, so each row is answered as from
  // that session.
  gSite->cookie = "sondel_session=" + gSite->app->Sessions().Open("bench", QDateTime::currentMSecsSinceEpoch());
  for (int day = 1; day <= 31; ++day) {
    const TDateTime date = EncodeDate(2026, 12, day);
    const QString path = gSondelSettings->GetLogFilename(2, QStringLiteral("R1"), date, QString());
    QDir().mkpath(QFileInfo(path).absolutePath());  // the month's folder
    // Fills date, receiver 1 and 32 channels. The other fields keep their defaults: second 7, no
    // temperature shift and SNR 40.
    WriteBenchDay(path, {date, 1, 32});
  }
}

// The request is parsed once, outside the loop, so only Answer is timed.
void Answer(benchmark::State& state, const QByteArray& target) {
  if (!gSite) MakeSite();
  TWebRequest request;
  request.method = "GET";
  const qsizetype q = target.indexOf('?');
  // "/api/site" has no '?', so the path is the whole target. "/transmitter?serial=10103" splits
  // into path "/transmitter" and query "serial=10103".
  request.path = QString::fromLatin1(target.left(q < 0 ? target.size() : q));
  if (q >= 0) request.query = QUrlQuery(QString::fromLatin1(target.mid(q + 1)));
  request.cookie = gSite->cookie;
  request.remote = QStringLiteral("127.0.0.1");
  qint64 bytes = 0;
  for (auto _ : state) {
    const TWebReply reply = gSite->app->Answer(request, QDateTime::currentMSecsSinceEpoch());
    // A non-200 status reports the reply body as the error text.
    if (reply.status != 200) state.SkipWithError(reply.body.constData());
    bytes += reply.body.size();
    benchmark::DoNotOptimize(reply.body.data());
  }
  // Total body bytes over all iterations.
  state.SetBytesProcessed(bytes);
}

void BM_SitePage(benchmark::State& s) { Answer(s, "/"); }
void BM_SiteApi(benchmark::State& s) { Answer(s, "/api/site"); }
void BM_ReceiversApi(benchmark::State& s) { Answer(s, "/api/receivers"); }
void BM_TransmitterPage(benchmark::State& s) { Answer(s, "/transmitter?serial=10103"); }
void BM_DayChartData(benchmark::State& s) {
  // One day: from the 13th to the 14th at midnight.
  Answer(s, "/api/transmitters/10103/chart?from=2026-12-13T00:00&to=2026-12-14T00:00");
}
void BM_MonthChartData(benchmark::State& s) {
  // The month runs to the first of the next month, 31 days of files.
  Answer(s, "/api/transmitters/10103/chart?from=2026-12-01T00:00&to=2027-01-01T00:00");
}
void BM_MonthCsv(benchmark::State& s) {
  Answer(s, "/api/transmitters/10103/csv?from=2026-12-01T00:00&to=2027-01-01T00:00");
}
BENCHMARK(BM_SitePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiteApi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiversApi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransmitterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayChartData)->Unit(benchmark::kMillisecond);
// The month rows run a fixed five iterations.
BENCHMARK(BM_MonthChartData)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MonthCsv)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Deleting the site after the runs also removes its temporary folder.
  delete gSite;
  return 0;
}

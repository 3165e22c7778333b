// Cost of one web alarm call without the network: building a beacon request,
// enciphering it, the service answering it, and the client reading the answer.
#include "common/webalarm/xmlrpccalls.h"
#include "nvlib/xmlrpc/nvhttppost.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"
#include "outside/webalarm_service/webalarmservice.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Two receivers and aTransmitters CSV transmitter lines. Line i carries 2200 + i and slot i + 1,
// so i = 0 gives "2200,USB32-2290,1,...".
void FillBeacon(TXMLRPCBeacon& beacon, int aTransmitters) {
  beacon.FSID = QStringLiteral("ACME-1");
  beacon.FBN = QStringLiteral("PlantA");
  beacon.FReceivers = {QStringLiteral("USB8-0417"), QStringLiteral("USB32-2290")};
  for (int i = 0; i < aTransmitters; ++i)
    beacon.FTransmitters << QStringLiteral("%1,USB32-2290,%2,40,1,22.9,42.8,Lab bench").arg(2200 + i).arg(i + 1);
}

// Joins the lines with CRLF into one payload, enciphers it for the SID and returns it as a form
// body.
QByteArray SecureBody(const QStringList& aLines) {
  QString payload;
  for (const QString& l : aLines) payload += l + QStringLiteral("\r\n");
  TXMLRPCSecure secure;
  secure.SetRPC(payload);
  secure.SetSID(QStringLiteral("ACME-1"));
  QStringList env;
  secure.PrepareRequest(QStringLiteral("http://127.0.0.1:8080"), env);
  return BuildFormBody(env);
}

void BM_BeaconRequest(benchmark::State& state) {
  // The key is set globally before any enciphering; it matches the subscriber line the service
  // rows write.
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("s3cret"));
  TXMLRPCBeacon beacon;
  // The row runs with 0, 32 and 256 transmitters.
  FillBeacon(beacon, int(state.range(0)));
  for (auto _ : state) {
    QStringList lines;
    // The timed cost covers building the lines and enciphering them.
    beacon.PrepareRequest(QStringLiteral("h"), lines);
    benchmark::DoNotOptimize(SecureBody(lines));
  }
}
BENCHMARK(BM_BeaconRequest)->Arg(0)->Arg(32)->Arg(256);

void BM_ServiceAnswer(benchmark::State& state) {
  QTemporaryDir dir;
  {
    // Written in its own block so the file is closed before the service reads it.
    QFile f(dir.filePath(QStringLiteral("subs.txt")));
    f.open(QIODevice::WriteOnly);
    f.write("ACME-1 s3cret PlantA\n");
  }
  TWebAlarmService service(dir.filePath(QStringLiteral("subs.txt")), dir.filePath(QStringLiteral("store")));
  QString error;
  // The service is opened before its first HandleApi call.
  service.Open(error);
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("s3cret"));
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("ACME-1"));
  QStringList lines;
  verify.PrepareRequest(QStringLiteral("h"), lines);
  // The request body is built once, so the loop times only the service's answer.
  const QByteArray body = SecureBody(lines);
  for (auto _ : state) benchmark::DoNotOptimize(service.HandleApi(body));
}
BENCHMARK(BM_ServiceAnswer);

void BM_ClientReadsAnswer(benchmark::State& state) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath(QStringLiteral("subs.txt")));
    f.open(QIODevice::WriteOnly);
    f.write("ACME-1 s3cret PlantA\n");
  }
  TWebAlarmService service(dir.filePath(QStringLiteral("subs.txt")), dir.filePath(QStringLiteral("store")));
  QString error;
  service.Open(error);
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("s3cret"));
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("ACME-1"));
  QStringList lines;
  verify.PrepareRequest(QStringLiteral("h"), lines);
  // The answer is made once, so the loop times only deciphering it and reading its tags.
  const QString answer = QString::fromLatin1(service.HandleApi(SecureBody(lines)));
  for (auto _ : state) {
    TXMLRPCSecure secure;
    secure.ProcessResponse(answer);
    TXMLRPCVerify tags;
    // The deciphered result from the secure wrapper is fed to the verify call's parser.
    tags.ProcessResponse(secure.Res());
    benchmark::DoNotOptimize(tags.GetErrorCode());
  }
}
BENCHMARK(BM_ClientReadsAnswer);

}  // namespace

// Google Benchmark's own main: no Qt application object is made for these rows.
BENCHMARK_MAIN();

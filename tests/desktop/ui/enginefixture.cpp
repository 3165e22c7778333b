#include "tests/desktop/ui/enginefixture.h"
#include "tests/desktop/ui/uitestsupport.h"

#include "common/sondelsettings.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/messagedlg.h"
#include "desktop/service_link/rftcpclient.h"
#include "outside/logging_engine/loggingengine.h"

#include <QDir>
#include <QFile>

// Two receivers with mixed transmitter kinds on channels with gaps; scans each second and keeps no
// history.
QString TEngineUnderTest::DefaultConfig() {
  return QStringLiteral(
      "scan_seconds 1\n"
      "history_days 0\n"
      "receiver USB8-0417 1\n"
      "tx 1 1101 red Cold room\n"
      "tx 3 1103 th Office\n"
      "tx 4 1104 red lowbattery Loading dock\n"
      "receiver USB32-2290 2\n"
      "tx 1 2201 th Lab bench\n"
      "tx 2 2202 th Clean room\n"
      "tx 3 2203 blue Freezer B\n"
      "tx 5 2205 voltage Mains monitor\n"
      "tx 12 2212 pressure Gas line\n"
      "tx 20 2220 th Archive\n");
}

TEngineUnderTest::TEngineUnderTest(const QString& config) {
  QDir().mkpath(DataFolder());
  QFile file(ConfigPath());
  // Without the file the engine is never made, so fEngine stays null, Port() gives 0 and the
  // destructor stops nothing.
  if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
    fError = QStringLiteral("cannot write ") + ConfigPath();
    return;
  }
  file.close();
  gSondelSettings->SetDocsPath(DataFolder());
  fEngine = std::make_unique<TSondelLoggerEngine>();
  TEngineOptions options;
  options.port = 0;
  options.dataFolder = DataFolder();
  options.logsFolder = fDir.path() + QStringLiteral("/logs");
  options.configPath = ConfigPath();
  fEngine->SetOptions(options);
  if (!fEngine->Start(fError)) {
    // A start failure without a message still gets one, so Started() turns false.
    if (fError.isEmpty()) fError = QStringLiteral("engine did not start");
    return;
  }
  // An empty host with the engine's actual port.
  gTcpClient->SetServer(QString(), fEngine->Port());
}

TEngineUnderTest::~TEngineUnderTest() {
  if (fEngine) fEngine->Stop();
}

quint16 TEngineUnderTest::Port() const { return fEngine ? fEngine->Port() : 0; }

TEngineConfig TEngineUnderTest::SavedConfig() const {
  TEngineConfig config;
  QString error;
  // A load error is ignored, giving whatever Load leaves in a fresh config.
  config.Load(ConfigPath(), error);
  return config;
}

quint32 TEngineUnderTest::SerialOn(const QString& receiver, int channel) const {
  TEngineConfig config = SavedConfig();
  const TSimReceiver* rx = config.Receiver(receiver);
  const TSimTransmitter* tx = rx ? rx->OnChannel(channel) : nullptr;
  // 0 when the receiver or the channel is not in the saved file.
  return tx ? tx->serial : 0;
}

TWindowOnEngineTest::TWindowOnEngineTest() = default;
TWindowOnEngineTest::~TWindowOnEngineTest() { TearDown(); }

QString TWindowOnEngineTest::StartEngine(const QString& config) {
  fEnv = std::make_unique<TUiTestEnvironment>();
  fEngine = std::make_unique<TEngineUnderTest>(config);
  return fEngine->Error();
}

void TWindowOnEngineTest::OpenWindow() {
  fWindow = new TfrmConfiguration(nullptr);
  fWindow->RefreshAll();
}

void TWindowOnEngineTest::TearDown() {
  SetInputQueryHook({});
  delete fWindow.data();
  fEngine.reset();
  fEnv.reset();
}

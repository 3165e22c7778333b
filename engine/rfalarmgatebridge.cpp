#include "engine/rfalarmgatebridge.h"

#include "engine/sondelutility_tlb.h"

#include "common/linesocket/rflinesocket.h"
#include "common/sondeldevconst.h"
#include "common/sondelsettings.h"
#include "common/webalarm/xmlrpccalls.h"
#include "platform/ansi.h"

#include <QTimer>

#include <exception>
#include <limits>

#ifndef SONDEL_ENGINE_VERSION
#define SONDEL_ENGINE_VERSION "1.0.0.0"
#endif

namespace {

const char* const kLogName = "AG_ERROR_LOG";
constexpr int kConnectWaitMs = 5000;

ISondelLog* CreateSondelLog() {
  void* out = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SondelLog, IID_ISondelLog, &out))) return nullptr;
  return static_cast<ISondelLog*>(out);
}

// Opens the exchange: connects to the local logging service, waits for the
// greeting, skips it and sends the command. False when the service is not
// there or stays silent.
bool OpenInquiry(TRfLineSocket& aSocket, const char* aCommand) {
  if (!gSondelSettings) return false;
  aSocket.SetConnectTimeoutMs(kConnectWaitMs);
  aSocket.SetLineTimeoutMs(TRFAlarmGateBridge::kLineWaitMs);
  if (!aSocket.Open(QStringLiteral("localhost"), quint16(gSondelSettings->SystemPort()))) return false;
  if (!aSocket.WaitForData(TRFAlarmGateBridge::kReadableWaitMs)) return false;
  aSocket.ReadLine();  // greeting
  aSocket.WriteLine(QString::fromLatin1(aCommand));
  return true;
}

// One line; false when none came (the reply stalled, closed or ran past a
// limit of the socket).
bool ReadLine(TRfLineSocket& aSocket, QString& aLine) {
  aLine = aSocket.ReadLine();
  return !(aSocket.Lost() && aLine.isEmpty());
}

// One inquiry: "OK" (any case), then list lines up to "END" (exact) and one
// more line. A list line that is not "END" in any case is kept; with
// aPaired the line after it (the receiver type) is read and dropped.
void Inquire(const char* aCommand, bool aPaired, QStringList& aList) {
  TRfLineSocket socket;
  if (!OpenInquiry(socket, aCommand)) return;
  QString line;
  if (!ReadLine(socket, line) || line.compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0) return;
  for (;;) {
    if (!ReadLine(socket, line)) return;
    if (line.compare(QLatin1String("END"), Qt::CaseInsensitive) != 0) {
      aList << line;
      if (aPaired && !ReadLine(socket, line)) return;
    }
    if (line == QLatin1String("END")) break;
  }
  ReadLine(socket, line);
}

}  // namespace

QString EngineFileVersion() { return QStringLiteral(SONDEL_ENGINE_VERSION); }

TRFAlarmGateBridge::TRFAlarmGateBridge()
    : FAlarmTimer(new QTimer(this)), FBeacon(std::make_unique<TXMLRPCBeacon>()), fLoggerFactory(&CreateSondelLog) {
  FAlarmTimer->setInterval(kTimerInterval);
  FAlarmTimer->setSingleShot(false);
  connect(FAlarmTimer, &QTimer::timeout, this, &TRFAlarmGateBridge::OnTimer);
}

TRFAlarmGateBridge::~TRFAlarmGateBridge() {
  FAlarmTimer->stop();
  ReleaseLogger();
}

void TRFAlarmGateBridge::ReleaseLogger() {
  if (FLogger) {
    FLogger->Release();
    FLogger = nullptr;
  }
}

bool TRFAlarmGateBridge::Running() const { return FAlarmTimer->isActive(); }

void TRFAlarmGateBridge::Log(const QString& aMessage) {
  if (FLogger) FLogger->LogText(kLogName, ToAnsi(aMessage).constData());
}

void TRFAlarmGateBridge::Start() {
  if (!gSondelSettings || gSondelSettings->AlarmMode() != amAlarmGate) return;
  try {
    ReleaseLogger();
    const QString path = gSondelSettings->LogsPath() + QStringLiteral("alarmgate.log");
    FLogger = fLoggerFactory ? fLoggerFactory() : nullptr;
    if (FLogger) FLogger->OpenLog(kLogName, ToAnsi(path).constData());
  } catch (...) {
    // Without the logging component the bridge works without a log.
  }
  fWebCoreVersion = EngineFileVersion();
  FAlarmTimer->start();
  FBeaconCountDown = 1;
  Log(QStringLiteral("Velquist Engine started. V(") + fWebCoreVersion + u')');
}

void TRFAlarmGateBridge::Stop() {
  Log(QStringLiteral("Velquist Engine stopped."));
  FAlarmTimer->stop();
}

void TRFAlarmGateBridge::OnTimer() {
  // A failing tick is logged; the timer keeps running.
  try {
    CheckAlarmStatus();
  } catch (const std::exception& e) {
    Log(QStringLiteral("Alarm check failed: ") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
    Log(QStringLiteral("Alarm check failed."));
  }
}

void TRFAlarmGateBridge::CheckAlarmStatus() {
  if (!gSondelSettings) {
    Log(QStringLiteral("Settings interface not established."));
    return;
  }
  if (!gSondelSettings->AlarmMaster()) return;
  --FBeaconCountDown;
  if (FBeaconCountDown > 0) return;

  UpdateReceivers();
  UpdateTransmitters();
  FReceiversArray = FReceiverList;
  FTransmittersArray = FTransmitterList;

  bool delivered = false;
  if (FBeacon) {
    FBeacon->FSID = gSondelSettings->AlarmgateSID();
    FBeacon->FBN = gSondelSettings->AlarmgateBeaconName();
    FBeacon->FReceivers = FReceiversArray;
    FBeacon->FTransmitters = FTransmittersArray;
    try {
      delivered = FBeacon->Deliver(QString());
    } catch (const std::exception& e) {
      Log(QStringLiteral("Beacon ->") + FBeacon->FBN + QStringLiteral("<- not sent: ") +
          QString::fromLocal8Bit(e.what()));
    }
  }
  if (delivered) {
    Log(QStringLiteral("Beacon emitted"));
    // Ticks per beacon period; the rate is read as an unsigned number of minutes.
    const qint64 ticks = qint64(quint32(gSondelSettings->AlarmgateBeaconRate())) * 60000 / quint32(kTimerInterval);
    FBeaconCountDown = int32_t(qMin<qint64>(ticks, std::numeric_limits<int32_t>::max()));
    return;
  }
  Log(QStringLiteral("Beacon ->") + gSondelSettings->AlarmgateBeaconName() + QStringLiteral("<- failed."));
  if (gSondelSettings->AlarmgateSID().isEmpty()) Log(QStringLiteral("  - no SID defined"));
  if (gSondelSettings->AlarmgateBeaconName().isEmpty()) Log(QStringLiteral("  - no Beacon name defined"));
}

void TRFAlarmGateBridge::UpdateReceivers() {
  FReceiverList.clear();
  Inquire("RCVRS", true, FReceiverList);
}

void TRFAlarmGateBridge::UpdateTransmitters() {
  FTransmitterList.clear();
  Inquire("TXS", false, FTransmitterList);
}

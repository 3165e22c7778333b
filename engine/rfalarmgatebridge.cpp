#include "rfalarmgatebridge.h"

#include "sondelutility_tlb.h"

#include "common/sondeldevconst.h"
#include "common/sondelsettings.h"
#include "common/webalarm/xmlrpccalls.h"
#include "platform/ansi.h"

#include <QElapsedTimer>
#include <QTcpSocket>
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

// One CR LF line, waiting at most aWaitMs for it. False when none came in
// time; a connection closed in mid-line gives what was collected.
bool ReadLine(QTcpSocket& aSocket, QString& aLine, int aWaitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!aSocket.canReadLine()) {
    const qint64 left = aWaitMs - clock.elapsed();
    if (left <= 0 || aSocket.state() != QAbstractSocket::ConnectedState || !aSocket.waitForReadyRead(int(left))) break;
  }
  QByteArray bytes;
  if (aSocket.canReadLine())
    bytes = aSocket.readLine();
  else if (aSocket.state() != QAbstractSocket::ConnectedState && aSocket.bytesAvailable() > 0)
    bytes = aSocket.readAll();
  else {
    aLine.clear();
    return false;
  }
  while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
  aLine = FromAnsi(bytes);
  return true;
}

// Opens the exchange: connects to the local logging service, waits for the
// greeting, skips it and sends the command. False when the service is not
// there or stays silent.
bool OpenInquiry(QTcpSocket& aSocket, const char* aCommand) {
  if (!gSondelSettings) return false;
  const int port = gSondelSettings->SystemPort();
  aSocket.connectToHost(QStringLiteral("localhost"), quint16(port));
  if (!aSocket.waitForConnected(kConnectWaitMs)) return false;
  if (aSocket.bytesAvailable() == 0 && !aSocket.waitForReadyRead(TRFAlarmGateBridge::kReadableWaitMs)) return false;
  QString greeting;
  ReadLine(aSocket, greeting, TRFAlarmGateBridge::kLineWaitMs);
  aSocket.write(aCommand);
  aSocket.write("\r\n");
  aSocket.waitForBytesWritten(TRFAlarmGateBridge::kLineWaitMs);
  return true;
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
  QTcpSocket socket;
  if (!OpenInquiry(socket, "RCVRS")) return;
  QString line;
  if (ReadLine(socket, line, kLineWaitMs) && line.compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
    bool complete = false;
    for (;;) {
      if (!ReadLine(socket, line, kLineWaitMs)) break;
      if (line.compare(QStringLiteral("END"), Qt::CaseInsensitive) != 0) {
        FReceiverList << line;
        if (!ReadLine(socket, line, kLineWaitMs)) break;
      }
      if (line == QStringLiteral("END")) {
        complete = true;
        break;
      }
    }
    if (complete) ReadLine(socket, line, kLineWaitMs);
  }
  socket.abort();
}

void TRFAlarmGateBridge::UpdateTransmitters() {
  FTransmitterList.clear();
  QTcpSocket socket;
  if (!OpenInquiry(socket, "TXS")) return;
  QString line;
  if (ReadLine(socket, line, kLineWaitMs) && line.compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
    bool complete = false;
    for (;;) {
      if (!ReadLine(socket, line, kLineWaitMs)) break;
      if (line.compare(QStringLiteral("END"), Qt::CaseInsensitive) != 0) FTransmitterList << line;
      if (line == QStringLiteral("END")) {
        complete = true;
        break;
      }
    }
    if (complete) ReadLine(socket, line, kLineWaitMs);
  }
  socket.abort();
}

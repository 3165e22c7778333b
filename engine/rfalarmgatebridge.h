#pragma once
// The working part of the engine library: while alarm-gate mode is set it
// wakes every ten seconds and, at the beacon rate, sends the receivers and
// transmitters of the local logging service as a beacon to the web alarm
// service. Everything it does goes to "alarmgate.log".
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class TXMLRPCBeacon;
struct ISondelLog;

class TRFAlarmGateBridge : public QObject {
 public:
  // Creates the logging object; returns an interface the bridge owns (one
  // reference) or nullptr. The default asks the component stand-in.
  using TLoggerFactory = std::function<ISondelLog*()>;

  static constexpr int kTimerInterval = 10000;
  static constexpr int kReadableWaitMs = 1000;
  static constexpr int kLineWaitMs = 2000;

  TRFAlarmGateBridge();
  ~TRFAlarmGateBridge() override;

  void Start();
  void Stop();
  void CheckAlarmStatus();
  void UpdateReceivers();
  void UpdateTransmitters();
  void Log(const QString& aMessage);

  void SetLoggerFactory(TLoggerFactory aFactory) { fLoggerFactory = std::move(aFactory); }
  bool Running() const;
  int32_t BeaconCountDown() const { return FBeaconCountDown; }
  const QStringList& ReceiverList() const { return FReceiverList; }
  const QStringList& TransmitterList() const { return FTransmitterList; }
  const QString& WebCoreVersion() const { return fWebCoreVersion; }
  QTimer* AlarmTimer() const { return FAlarmTimer; }

 private:
  void OnTimer();
  void ReleaseLogger();

  QTimer* FAlarmTimer;
  QStringList FReceiverList;
  QStringList FTransmitterList;
  QStringList FReceiversArray;
  QStringList FTransmittersArray;
  std::unique_ptr<TXMLRPCBeacon> FBeacon;
  int32_t FBeaconCountDown = 0;
  ISondelLog* FLogger = nullptr;
  QString fWebCoreVersion;
  TLoggerFactory fLoggerFactory;
};

// The version the engine library reports in its start line.
QString EngineFileVersion();

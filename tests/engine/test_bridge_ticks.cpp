// Start, Stop and the timer event of the bridge: log lines, countdown, beacon.
#include "engine/rfalarmgatebridge.h"

#include "common/sondeldevconst.h"

#include "tests/engine/bridge_test_support.h"

#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using bridge_test::TLoggingService;
using bridge_test::TMemoryLog;

// Adds the log name prefix in the same form TMemoryLog::LogText stores it, so each expected line
// reads as the bridge's own message.
QString L(const char* aText) { return QStringLiteral("AG_ERROR_LOG: ") + QString::fromLatin1(aText); }

// SetUp selects amAlarmGate, creates a logs folder inside the isolated environment, and points
// LogsPath at it. It also uses ClosedPort() as the system port, so inventory inquiries get no
// answers in the base tests. The factory counts its calls and hands out fLog with one extra
// reference; TMemoryLog::Release only decrements and never deletes.
class BridgeTicks : public ::testing::Test {
 protected:
  void SetUp() override {
    gSondelSettings->SetAlarmMode(amAlarmGate);
    QDir().mkpath(fSettings.Path(QStringLiteral("logs")));
    gSondelSettings->SetLogsPath(fSettings.Path(QStringLiteral("logs")));
    gSondelSettings->SetSystemPort(ClosedPort());
    fBridge.SetLoggerFactory([this] {
      ++fFactoryCalls;
      fLog.AddRef();
      return &fLog;
    });
  }

  TIsolatedEnvironment fSettings;
  TMemoryLog fLog;
  int fFactoryCalls = 0;
  // Declared after fSettings and fLog, so it is destroyed before them, and any log or settings use
  // during its teardown still finds them alive.
  TRFAlarmGateBridge fBridge;
};

// In amBoth, Start neither runs nor asks the factory for a log. In amAlarmGate it arms a 10000 ms
// timer with the countdown at 1 and opens alarmgate.log under LogsPath. A second Start asks the
// factory again, which raises the call count to 2 and writes the start line twice.
TEST_F(BridgeTicks, StartOpensTheLogAndArmsTheTimerOnlyInAlarmGateMode) {
  gSondelSettings->SetAlarmMode(amBoth);
  fBridge.Start();
  EXPECT_FALSE(fBridge.Running());
  EXPECT_EQ(fFactoryCalls, 0);

  gSondelSettings->SetAlarmMode(amAlarmGate);
  fBridge.Start();
  EXPECT_TRUE(fBridge.Running());
  EXPECT_EQ(fBridge.AlarmTimer()->interval(), 10000);
  EXPECT_EQ(fBridge.BeaconCountDown(), 1);
  EXPECT_EQ(fLog.Opened, QStringList{QStringLiteral("AG_ERROR_LOG ") + gSondelSettings->LogsPath() +
                                     QStringLiteral("alarmgate.log")});
  EXPECT_EQ(fLog.Lines, QStringList{L("Velquist Engine started. V(1.0.0.0)")});

  fBridge.Start();  // again: log re-opened, start line again
  EXPECT_EQ(fFactoryCalls, 2);
  fBridge.Stop();
  EXPECT_FALSE(fBridge.Running());
  EXPECT_EQ(fLog.Lines.last(), L("Velquist Engine stopped."));
  EXPECT_EQ(fLog.Lines.count(L("Velquist Engine started. V(1.0.0.0)")), 2);
}

// With no SID and no beacon name, each tick writes the same three lines, with nothing between the
// arrows. The countdown is left at or below zero, so the next tick tries again.
TEST_F(BridgeTicks, MissingSidAndNameAreLoggedOnEveryTick) {
  fBridge.Start();
  fLog.Lines.clear();
  fBridge.CheckAlarmStatus();
  fBridge.CheckAlarmStatus();
  const QStringList once = {L("Beacon -><- failed."), L("  - no SID defined"), L("  - no Beacon name defined")};
  EXPECT_EQ(fLog.Lines, once + once);
  EXPECT_LE(fBridge.BeaconCountDown(), 0);
}

// With the alarm master off, a tick writes nothing and leaves the countdown at the 1 that Start
// set.
TEST_F(BridgeTicks, AlarmMasterOffSendsAndLogsNothing) {
  gSondelSettings->SetAlarmMaster(false);
  fBridge.Start();
  fLog.Lines.clear();
  fBridge.CheckAlarmStatus();
  EXPECT_TRUE(fLog.Lines.isEmpty());
  EXPECT_EQ(fBridge.BeaconCountDown(), 1);
}

// The global is restored right after the tick and before any expectation, so teardown and later
// tests see the settings again.
TEST_F(BridgeTicks, MissingSettingsAreLogged) {
  fBridge.Start();
  fLog.Lines.clear();
  TRfConfiguration* saved = gSondelSettings;
  gSondelSettings = nullptr;
  fBridge.CheckAlarmStatus();
  gSondelSettings = saved;
  EXPECT_EQ(fLog.Lines, QStringList{L("Settings interface not established.")});
}

// The factory yields no log object; the test asserts only that Start still runs and that the tick
// and Stop go through.
TEST_F(BridgeTicks, WithoutTheLoggingComponentTheBridgeStillRuns) {
  fBridge.SetLoggerFactory([] { return nullptr; });
  fBridge.Start();
  EXPECT_TRUE(fBridge.Running());
  fBridge.CheckAlarmStatus();
  fBridge.Stop();
}

// The base SetUp runs first. The system port is then moved from the closed port to fLogging, so
// beacons in these tests carry a real inventory.
class BridgeBeacon : public BridgeTicks {
 protected:
  void SetUp() override {
    BridgeTicks::SetUp();
    ASSERT_TRUE(fService.Start());
    SetAlarmgateAccount(fService.Url(), QStringLiteral("SITE-1"), QStringLiteral("pass"));
    gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("Lab"));
    gSondelSettings->SetSystemPort(fLogging.Port());
  }

  // Given the same site, password and name that SetUp configures.
  TWebAlarmServiceProcess fService{fSettings.Path(QStringLiteral("service")), "SITE-1 pass Lab\n"};
  TLoggingService fLogging{"OK\r\nUSB-7\r\n2\r\nEND\r\nx\r\n", "OK\r\n4711 1 21.5 40\r\nEND\r\nx\r\n"};
};

// Rate 60 rearms the countdown to 360. At the 10000 ms tick asserted above, 360 ticks are 3600 s.
// The next tick only counts down, so the logging service still holds just its two commands.
TEST_F(BridgeBeacon, BeaconCarriesTheInventoryAndRearmsTheCountdown) {
  gSondelSettings->SetAlarmgateBeaconRate(60);
  fBridge.Start();
  fBridge.CheckAlarmStatus();
  EXPECT_EQ(fLog.Lines.last(), L("Beacon emitted"));
  EXPECT_EQ(fBridge.BeaconCountDown(), 360);
  const QByteArray store = fService.Store();
  EXPECT_TRUE(store.contains("\"USB-7\"")) << store.constData();
  EXPECT_TRUE(store.contains("\"4711 1 21.5 40\""));
  EXPECT_EQ(fLogging.Received(), (QStringList{"RCVRS", "TXS"}));

  fBridge.CheckAlarmStatus();  // 359 ticks to go: nothing asked
  EXPECT_EQ(fLogging.Commands().size(), 2);
}

// Rate 0 leaves the countdown at 0 after a beacon, so the very next tick beacons again.
TEST_F(BridgeBeacon, RateZeroBeaconsOnEveryTick) {
  gSondelSettings->SetAlarmgateBeaconRate(0);
  fBridge.Start();
  fBridge.CheckAlarmStatus();
  EXPECT_EQ(fBridge.BeaconCountDown(), 0);
  fBridge.CheckAlarmStatus();
  EXPECT_EQ(fLog.Lines.count(L("Beacon emitted")), 2);
}

// A refused name does not wait for the rate: once the name is corrected, the next tick emits.
TEST_F(BridgeBeacon, RefusedBeaconIsRetriedOnTheNextTick) {
  gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("Unknown"));
  fBridge.Start();
  fBridge.CheckAlarmStatus();
  EXPECT_EQ(fLog.Lines.last(), L("Beacon ->Unknown<- failed."));
  gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("Lab"));
  fBridge.CheckAlarmStatus();
  EXPECT_EQ(fLog.Lines.last(), L("Beacon emitted"));
}

TEST_F(BridgeBeacon, UnreachableServiceIsLoggedAndRetried) {
  fService.Stop();
  fBridge.Start();
  fBridge.CheckAlarmStatus();
  ASSERT_GE(fLog.Lines.size(), 3);
  EXPECT_TRUE(fLog.Lines.at(fLog.Lines.size() - 2).startsWith(L("Beacon ->Lab<- not sent: ")))
      << fLog.Lines.join(u'\n').toStdString();
  EXPECT_EQ(fLog.Lines.last(), L("Beacon ->Lab<- failed."));
  EXPECT_LE(fBridge.BeaconCountDown(), 0);

  // After the restart the account is set again from the restarted service's Url() before the
  // retrying tick.
  ASSERT_TRUE(fService.Start(0));
  SetAlarmgateAccount(fService.Url(), QStringLiteral("SITE-1"), QStringLiteral("pass"));
  fBridge.CheckAlarmStatus();
  EXPECT_EQ(fLog.Lines.last(), L("Beacon emitted"));
}

}  // namespace

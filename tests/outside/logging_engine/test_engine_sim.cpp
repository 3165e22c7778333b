// Simulated readings as the suite's own rules decode them.
#include <gtest/gtest.h>

#include <cstring>

#include "desktop/data/kvxbiz.h"
#include "outside/logging_engine/enginesim.h"

namespace {
// Builds the record bytes for a reading and copies the first sizeof(TTxMod) of them into a TTxMod,
// so TKVXBiz decodes it the way it would decode a received record.
TTxMod Record(const TSimTransmitter& tx, const TSimReading& r) {
  const QByteArray b = BuildTxModRecord(&tx, r, 7);
  TTxMod m;
  std::memcpy(&m, b.constData(), sizeof m);
  return m;
}
const TDateTime kNoon = 46369.5;  // a fixed day
}  // namespace

TEST(EngineSim, RecordsDecodeToTheSimulatedValues) {
  TKVXBiz biz;
  for (const TSimReceiver& rx : TEngineConfig::Default().receivers)
    for (const TSimTransmitter& tx : rx.transmitters) {
      SCOPED_TRACE(tx.name.toStdString());
      // A sample every 37 minutes over one day: 39 times, minutes 0 through 1406.
      for (int minute = 0; minute < 1440; minute += 37) {
        const TSimReading r = SimulateReading(tx, kNoon + minute / 1440.0);
        const TTxMod m = Record(tx, r);
        EXPECT_EQ(m.sn, tx.serial);
        EXPECT_EQ(m.port, r.typeCode);
        // A minute without reception must decode as no signal; one with reception must decode as
        // live.
        if (!r.HasReading()) {
          EXPECT_EQ(biz.TxState(m), tmsNoSignal);
          continue;
        }
        EXPECT_EQ(biz.TxState(m), tmsLive);
        switch (tx.kind) {
          case TSimKind::Pressure:
            EXPECT_NEAR(biz.TxPressure(m), r.value1, 1e-9);
            break;
          case TSimKind::Voltage:
            EXPECT_NEAR(biz.TxVoltage(m), r.value1, 1e-9);
            break;
          case TSimKind::TempHumidity:
            EXPECT_NEAR(biz.TxHumidity(m), r.value2, 1e-9);
            EXPECT_TRUE(biz.TxHumidityValid(m));
            // Temperature/humidity transmitters also get the temperature check below.
            [[fallthrough]];
          default:
            EXPECT_NEAR(biz.TxTemperature(m, ttCelsius), r.value1, 1e-9);
            // Rtd temperatures are compared, but their validity flag is not checked.
            if (tx.kind != TSimKind::Rtd) {
              EXPECT_TRUE(biz.TxTemperatureValid(m));
            }
        }
        // Battery is checked for every kind except voltage and Rtd.
        if (tx.kind != TSimKind::Voltage && tx.kind != TSimKind::Rtd) {
          EXPECT_GT(biz.TxBattery(m), 2.0);
        }
      }
    }
}

TEST(EngineSim, LowBatteryFlakyAndLostReceptionsShow) {
  const TEngineConfig cfg = TEngineConfig::Default();
  TKVXBiz biz;
  for (const TSimReceiver& rx : cfg.receivers)
    for (const TSimTransmitter& tx : rx.transmitters) {
      int silent = 0;
      for (int m = 0; m < 1440; ++m) silent += SimulateReading(tx, kNoon + m / 1440.0).HasReading() ? 0 : 1;
      if (tx.flaky) {
        EXPECT_GT(silent, 60) << "goes silent now and then";
      } else {
        EXPECT_LT(silent, 100) << "only occasional losses";
      }
      // Every transmitter loses at least one minute, flaky or not.
      EXPECT_GT(silent, 0);
      const TTxMod m = Record(tx, SimulateReading(tx, kNoon));
      // The status text starts with "Low Battery" exactly when the transmitter is configured with
      // lowBattery.
      EXPECT_EQ(biz.TxStatusText(m).startsWith("Low Battery"), tx.lowBattery) << tx.name.toStdString();
    }
}

TEST(EngineSim, ReadingsMoveSmoothlyAndRepeat) {
  const TSimTransmitter& tx = TEngineConfig::Default().receivers[0].transmitters[2];  // temperature/humidity
  double previous = SimulateReading(tx, kNoon).value1;
  for (int m = 1; m < 30; ++m) {
    const TSimReading r = SimulateReading(tx, kNoon + m / 1440.0);
    if (!r.HasReading()) continue;
    // Neighbouring heard minutes differ by less than 1.0; a silent minute leaves the last heard
    // value as the comparison base.
    EXPECT_LT(std::abs(r.value1 - previous), 1.0);
    previous = r.value1;
  }
  EXPECT_EQ(SimulateReading(tx, kNoon).value1, SimulateReading(tx, kNoon).value1);
  // The second default receiver's table holds 32 records of 55 bytes.
  EXPECT_EQ(BuildTransmitterTable(TEngineConfig::Default().receivers[1], kNoon).size(), 32 * 55);
}

/*
 * Checks gBiz, which reads a transmitter record (TTxMod) by its type code in the port field. The
 * tests cover how a code maps to a sensor kind, name and temperature support, and the ranges that
 * count as valid readings. They also check how the record's data bytes decode into temperature,
 * humidity, battery, pressure, voltage and noise, and how LED state and port give a state and a
 * status text. Each record comes from Tx. The fixture tests also check reading texts that follow
 * the metric setting, and limits stored per serial.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "desktop/data/kvxbiz.h"

namespace {

// Builds a record with the given port, LED and serial, and leading data bytes taken from the list
// in order.
TTxMod Tx(uint8_t port, std::initializer_list<uint8_t> data = {}, uint8_t led = 1, uint32_t sn = 1000) {
  TTxMod t;
  // Zeroing first means any data byte not given, and Noise, reads as 0; the later decodes rely on
  // that.
  std::memset(&t, 0, sizeof t);
  t.sn = sn;
  t.port = port;
  t.led = led;
  int i = 0;
  for (uint8_t b : data) t.data[i++] = b;
  return t;
}

// Codes form ranges of eight, such as 10..23 giving kind 1 and 88..95 giving 10, except 8 (12) and
// 56 (11). Codes between ranges and codes of 96 and above give kind 0.
TEST(KVXBiz, SensorKindFollowsTheTypeTable) {
  const struct {
    int code, kind;
  } cases[] = {{8, 12},  {10, 1}, {16, 1},  {23, 1}, {24, 2}, {31, 2}, {32, 13}, {39, 13}, {40, 4},  {47, 4},
               {48, 5},  {55, 5}, {56, 11}, {64, 7}, {71, 7}, {72, 8}, {79, 8},  {80, 9},  {87, 9},  {88, 10},
               {95, 10}, {0, 0},  {9, 0},   {11, 0}, {15, 0}, {57, 0}, {63, 0},  {96, 0},  {128, 0}, {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(gBiz->SensorKind(uint8_t(c.code)), c.kind) << c.code;
}

TEST(KVXBiz, GroupsNamesAndTemperatureKinds) {
  const struct {
    int code;
    const char* name;
    bool hasTemp, txHasTemp;
  } cases[] = {
      {16, "Temperature Sensor (Red)", true, true},
      {8, "Temperature Sensor (Red)", true, true},
      {10, "Temperature Sensor (Red)", true, true},
      {48, "Temperature Sensor (Blue)", true, true},
      {40, "Temperature/Humidity Sensor", true, true},
      {64, "Pressure Sensor", false, false},
      {56, "Voltage/Current Sensor", false, false},
      {32, "RTD Sensor", false, true},  // RTD counts only for the record form
      {80, "Transmitter has not communicated.", false, false},
      {95, "Transmitter has not communicated.", false, false},
      {0, "Transmitter has not communicated.", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(gBiz->SensorName(uint8_t(c.code)), QString::fromLatin1(c.name));
    EXPECT_EQ(gBiz->TxDeviceType(Tx(uint8_t(c.code))), QString::fromLatin1(c.name));
    // The per-code and per-record temperature checks differ only for RTD (code 32).
    EXPECT_EQ(gBiz->HasTemperature(uint8_t(c.code)), c.hasTemp);
    EXPECT_EQ(gBiz->TxHasTemperature(Tx(uint8_t(c.code))), c.txHasTemp);
  }
}

TEST(KVXBiz, ValidityRanges) {
  const struct {
    int code;
    double t;
    bool tempValid;
    double rh;
    bool rhValid;
  } cases[] = {
      {16, -30, true, 500, true},  // red: humidity always passes
      {16, 125, true, -5, true},    {16, 125.1, false, 0, true},
      {16, -30.1, false, 0, true},  {40, 25, true, 100, true},  // temperature/humidity
      {40, 25, true, 100.1, false}, {40, 25, true, -0.1, false},
      {48, 21, false, 0, true},  // blue
      {48, -85, true, 0, true},     {48, 20, true, 0, true},
      {64, 0, false, 0, true},                                 // pressure never has a valid temperature
      {56, 10, false, 0, true},     {32, 10, false, 0, true},  // RTD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.t << " " << c.rh);
    EXPECT_EQ(gBiz->IsTemperatureValid(uint8_t(c.code), c.t), c.tempValid);
    EXPECT_EQ(gBiz->IsHumidityValid(uint8_t(c.code), c.rh), c.rhValid);
  }
}

TEST(KVXBiz, StatesAndLeds) {
  // Indexed by state value: states 1, 3, 4 and 7 have a reading.
  const bool reading[] = {false, true, false, true, true, false, false, true};
  for (int s = 0; s < 8; ++s) EXPECT_EQ(gBiz->HasReading(s), reading[s]) << s;
  // The first argument is the LED. LED 1 is live, and LED 3 is low battery. LED 2 gives low
  // battery on port 17 but no signal on port 16, and LED 0 or 5 gives none.
  EXPECT_EQ(gBiz->StateFromLed(1, 16), tmsLive);
  EXPECT_EQ(gBiz->StateFromLed(2, 17), tmsBatteryLow);
  EXPECT_EQ(gBiz->StateFromLed(2, 16), tmsNoSignal);
  EXPECT_EQ(gBiz->StateFromLed(3, 16), tmsBatteryLow);
  EXPECT_EQ(gBiz->StateFromLed(5, 17), tmsNone);
  EXPECT_EQ(gBiz->StateFromLed(0, 17), tmsNone);
  EXPECT_EQ(gBiz->TxState(Tx(17, {}, 2)), tmsBatteryLow);
}

TEST(KVXBiz, RawReadingsOfARecord) {
  // Bytes are big-endian pairs. 0xFF9C is -100 signed, or -10.0 °C, which is 14 °F, and 0x012C is
  // 300, or 3.00 V of battery.
  const TTxMod red = Tx(16, {0xFF, 0x9C, 0x01, 0x2C});
  EXPECT_DOUBLE_EQ(gBiz->TxTemperature(red, ttCelsius), -10.0);
  EXPECT_DOUBLE_EQ(gBiz->TxTemperature(red, ttFahrenheit), 14.0);
  EXPECT_DOUBLE_EQ(gBiz->TxBattery(red), 3.0);
  EXPECT_DOUBLE_EQ(gBiz->TxPressure(red), 0.0);
  EXPECT_DOUBLE_EQ(gBiz->TxVoltage(red), 0.0);
  EXPECT_TRUE(gBiz->TxTemperatureValid(red));

  // 0x00EB=235 gives 23.5 °C, and 0x0258=600 gives 60.0 %. Battery comes from bytes 6..7 here:
  // 0x012D=301 gives 3.01 V.
  const TTxMod th = Tx(40, {0x00, 0xEB, 0x02, 0x58, 0, 0, 0x01, 0x2D});
  EXPECT_DOUBLE_EQ(gBiz->TxTemperature(th), 23.5);
  EXPECT_DOUBLE_EQ(gBiz->TxHumidity(th), 60.0);
  EXPECT_DOUBLE_EQ(gBiz->TxBattery(th), 3.01);
  EXPECT_TRUE(gBiz->TxHumidityValid(th));

  const TTxMod humid = Tx(40, {0, 0, 0xFF, 0xFF});  // unsigned: 6553.5 %
  EXPECT_DOUBLE_EQ(gBiz->TxHumidity(humid), 6553.5);
  EXPECT_FALSE(gBiz->TxHumidityValid(humid));

  // For pressure, bytes 6..7 0xFF38 = -200 give -20.0, and bytes 2..3 give the battery.
  const TTxMod pressure = Tx(64, {0, 0, 0x01, 0x2C, 0, 0, 0xFF, 0x38});
  EXPECT_DOUBLE_EQ(gBiz->TxPressure(pressure), -20.0);
  EXPECT_DOUBLE_EQ(gBiz->TxBattery(pressure), 3.0);
  EXPECT_FALSE(gBiz->TxTemperatureValid(pressure));

  // Bytes 2..3 0x0078=120 give 12.0 V, and this kind reports no battery.
  const TTxMod volt = Tx(56, {0, 0, 0x00, 0x78});
  EXPECT_DOUBLE_EQ(gBiz->TxVoltage(volt), 12.0);
  EXPECT_DOUBLE_EQ(gBiz->TxBattery(volt), 0.0);

  TTxMod noisy = Tx(16);
  // Noise is shown 256 lower: 156 gives -100, and 0 gives -256.
  noisy.Noise = 156;
  EXPECT_EQ(gBiz->TxNoise(noisy), -100);
  noisy.Noise = 0;
  EXPECT_EQ(gBiz->TxNoise(noisy), -256);
}

TEST(KVXBiz, StatusTexts) {
  const struct {
    int port, led;
    const char* text;
  } cases[] = {
      {17, 1, "Low Battery : 3.00 V"},
      {19, 2, "Low Battery : 3.00 V"},  // battery wins over fault and NO RX
      {18, 2, "Sensor Fault"},
      {10, 2, ""},                      // bit 1 of code 10 is no fault, and nothing else is said
      {11, 1, "Low Battery : 0.00 V"},  // kind 0: no battery reading
      {16, 2, "NO RX"},
      {16, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    // Bytes 2..3 hold 300, so any kind that reads a battery there reports 3.00 V.
    const TTxMod t = Tx(uint8_t(c.port), {0, 0, 0x01, 0x2C}, uint8_t(c.led));
    EXPECT_EQ(gBiz->TxStatusText(t), QString::fromLatin1(c.text));
    // An empty status text becomes "OK"; any other text passes through unchanged.
    EXPECT_EQ(gBiz->TxStatusOrOK(t), *c.text ? QString::fromLatin1(c.text) : QStringLiteral("OK"));
  }
}

class KVXBizSettings : public testing::Test {
 protected:
  // Each test gets its own TIsolatedEnvironment for its whole length, as these tests change
  // gSondelSettings and stored limits.
  TIsolatedEnvironment env;
};

TEST_F(KVXBizSettings, ReadingTexts) {
  const QString deg(QChar(0xB0));
  const TTxMod red = Tx(16, {0x00, 0xEB});
  const TTxMod th = Tx(40, {0x00, 0xEB, 0x01, 0xC2});
  const TTxMod rtd = Tx(32, {0x00, 0xEB});
  // 0x007D=125 in bytes 6..7 gives 12.5 psi, and 0x01C2=450 for th gives 45.0 %.
  const TTxMod pressure = Tx(64, {0x00, 0xEB, 0, 0, 0, 0, 0x00, 0x7D});
  const TTxMod volt = Tx(56, {0x00, 0xEB, 0x00, 0x78});
  const TTxMod none = Tx(80);
  EXPECT_EQ(gBiz->TxReadingText(red, false), "23.5 " + deg + "C ");
  EXPECT_EQ(gBiz->TxReadingText(red, true), "23.5 " + deg + "C\r\n");
  EXPECT_EQ(gBiz->TxReadingText(th, false), "23.5 " + deg + "C 45.0% R.H.");
  EXPECT_EQ(gBiz->TxReadingText(rtd, false), "23.5 " + deg + "C ");
  EXPECT_EQ(gBiz->TxReadingText(pressure, false), "12.5 psi");
  EXPECT_EQ(gBiz->TxReadingText(volt, true), "12.0 V");
  EXPECT_EQ(gBiz->TxReadingText(none, false), "");
  // With metric off, 23.5 °C becomes 23.5×1.8+32 = 74.3 °F.
  gSondelSettings->SetMetric(false);
  EXPECT_EQ(gBiz->TxReadingText(red, false), "74.3 " + deg + "F ");
}

TEST_F(KVXBizSettings, LimitsAreKeptPerSerial) {
  const TTxMod a = Tx(16, {}, 1, 4711), b = Tx(16, {}, 1, 4712), free = Tx(16, {}, 1, 0);
  gBiz->SetLowLimitTemp(a, -5.5);
  gBiz->SetHighLimitTemp(a, 30);
  gBiz->SetLowLimitRH(a, 20);
  gBiz->SetHighLimitRH(a, 80);
  // Serial 0 stores nothing. Its read gives 0, as does serial 4712, which was never set.
  gBiz->SetHighLimitTemp(free, 99);  // does nothing
  EXPECT_DOUBLE_EQ(gBiz->LowLimitTemp(a), -5.5);
  EXPECT_DOUBLE_EQ(gBiz->HighLimitTemp(a), 30);
  EXPECT_DOUBLE_EQ(gBiz->LowLimitRH(a), 20);
  EXPECT_DOUBLE_EQ(gBiz->HighLimitRH(a), 80);
  EXPECT_DOUBLE_EQ(gBiz->HighLimitTemp(b), 0);
  EXPECT_DOUBLE_EQ(gBiz->HighLimitTemp(free), 0);
  // Reading serial 0 straight from the settings also gives 0, so the ignored setter left nothing
  // there.
  EXPECT_DOUBLE_EQ(gSondelSettings->HighLimitTemp(0), 0);
}

}  // namespace

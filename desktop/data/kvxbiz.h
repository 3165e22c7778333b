#pragma once
// Sensor business rules: what a type code, a state code or a raw channel
// record means (kind, names, values, texts, verdicts). Stateless apart from
// the limits, which live in the settings store.

#include <cstddef>
#include <cstdint>

#include <QString>

#include "common/sondeldevconst.h"

// A receiver's channel record as the logging service reports it.
#pragma pack(push, 1)
struct TTxMod {
  uint32_t sn;    // 0: channel free
  char name[20];  // zero-terminated, at most 19 characters
  uint8_t led;    // LED code 0..3
  uint16_t count;
  uint8_t port;  // sensor type code with status bits
  uint8_t size;
  uint8_t data[8];  // raw reading bytes, big-endian pairs
  uint8_t scratch[16];
  uint8_t SNR;
  uint8_t Noise;
};
#pragma pack(pop)

static_assert(sizeof(TTxMod) == 55);
static_assert(offsetof(TTxMod, sn) == 0);
static_assert(offsetof(TTxMod, name) == 4);
static_assert(offsetof(TTxMod, led) == 24);
static_assert(offsetof(TTxMod, count) == 25);
static_assert(offsetof(TTxMod, port) == 27);
static_assert(offsetof(TTxMod, size) == 28);
static_assert(offsetof(TTxMod, data) == 29);
static_assert(offsetof(TTxMod, scratch) == 37);
static_assert(offsetof(TTxMod, SNR) == 53);
static_assert(offsetof(TTxMod, Noise) == 54);

namespace kvxbiz_detail {
// Kind of every type code, and the kinds of each group as bit masks.
constexpr int KindOf(int code) {
  if (code == 8) return 12;
  if (code == 10) return 1;
  if (code == 56) return 11;
  switch (code >> 3) {
    case 2:
      return 1;  // 16..23
    case 3:
      return 2;  // 24..31
    case 4:
      return 13;  // 32..39
    case 5:
      return 4;  // 40..47
    case 6:
      return 5;  // 48..55
    case 8:
      return 7;  // 64..71
    case 9:
      return 8;  // 72..79
    case 10:
      return 9;  // 80..87
    case 11:
      return 10;  // 88..95
    default:
      return 0;
  }
}
struct TKindTable {
  uint8_t kind[256];
  constexpr TKindTable() : kind() {
    for (int c = 0; c < 256; ++c) kind[c] = uint8_t(KindOf(c));
  }
};
inline constexpr TKindTable kKinds;
inline constexpr uint16_t kRed = 1 << 1 | 1 << 2 | 1 << 12;
inline constexpr uint16_t kBlue = 1 << 5 | 1 << 6;
inline constexpr uint16_t kTempHumidity = 1 << 3 | 1 << 4;
inline constexpr uint16_t kPressure = 1 << 7 | 1 << 8;
inline constexpr uint16_t kVoltageCurrent = 1 << 11;
inline constexpr uint16_t kRTD = 1 << 13;
inline bool In(uint8_t code, uint16_t group) { return (1u << kKinds.kind[code]) & group; }
}  // namespace kvxbiz_detail

class TKVXBiz {
 public:
  virtual ~TKVXBiz() = default;

  // On a sensor type code.
  // (Inline: the collector asks these for every sample.)
  int SensorKind(uint8_t code) const { return kvxbiz_detail::kKinds.kind[code]; }
  bool IsRedTemperature(uint8_t code) const { return kvxbiz_detail::In(code, kvxbiz_detail::kRed); }
  bool IsBlueTemperature(uint8_t code) const { return kvxbiz_detail::In(code, kvxbiz_detail::kBlue); }
  bool IsTempHumidity(uint8_t code) const { return kvxbiz_detail::In(code, kvxbiz_detail::kTempHumidity); }
  bool IsPressure(uint8_t code) const { return kvxbiz_detail::In(code, kvxbiz_detail::kPressure); }
  bool IsVoltageCurrent(uint8_t code) const { return kvxbiz_detail::In(code, kvxbiz_detail::kVoltageCurrent); }
  bool IsRTD(uint8_t code) const { return kvxbiz_detail::In(code, kvxbiz_detail::kRTD); }
  // Red, blue or temperature/humidity (not RTD).
  bool HasTemperature(uint8_t code) const {
    using namespace kvxbiz_detail;
    return In(code, kRed | kBlue | kTempHumidity);
  }
  QString SensorName(uint8_t code) const;
  bool IsTemperatureValid(uint8_t code, double value) const {
    using namespace kvxbiz_detail;
    if (In(code, kRed | kTempHumidity)) return value >= -30 && value <= 125;
    if (In(code, kBlue)) return value >= -85 && value <= 20;
    return false;
  }
  bool IsHumidityValid(uint8_t code, double value) const {
    return !IsTempHumidity(code) || (value >= 0 && value <= 100);
  }

  // On a state or LED code: states 1, 3, 4 and 7 carry a reading.
  bool HasReading(int state) const {
    return state == tmsLive || state == tmsError || state == tmsUpdating || state == tmsInvalidData;
  }
  TTxModState StateFromLed(int led, uint8_t code) const;

  // On a channel record.
  bool IsRedTemperature(const TTxMod& tx) const { return IsRedTemperature(tx.port); }
  bool IsBlueTemperature(const TTxMod& tx) const { return IsBlueTemperature(tx.port); }
  bool IsTempHumidity(const TTxMod& tx) const { return IsTempHumidity(tx.port); }
  bool IsPressure(const TTxMod& tx) const { return IsPressure(tx.port); }
  bool IsVoltageCurrent(const TTxMod& tx) const { return IsVoltageCurrent(tx.port); }
  bool IsRTD(const TTxMod& tx) const { return IsRTD(tx.port); }
  bool TxHasTemperature(const TTxMod& tx) const;  // RTD included
  QString TxDeviceType(const TTxMod& tx) const { return SensorName(tx.port); }
  // scale: ttCelsius (and anything else) gives degrees C, ttFahrenheit degrees F.
  double TxTemperature(const TTxMod& tx, int scale = ttCelsius) const;
  double TxHumidity(const TTxMod& tx) const;
  double TxPressure(const TTxMod& tx) const;
  double TxVoltage(const TTxMod& tx) const;
  double TxBattery(const TTxMod& tx) const;
  int TxNoise(const TTxMod& tx) const;  // dBm, -256..-1
  TTxModState TxState(const TTxMod& tx) const { return StateFromLed(tx.led, tx.port); }
  bool TxTemperatureValid(const TTxMod& tx) const;
  bool TxHumidityValid(const TTxMod& tx) const;
  QString TxStatusText(const TTxMod& tx) const;
  QString TxStatusOrOK(const TTxMod& tx) const;
  QString TxReadingText(const TTxMod& tx, bool twoLines) const;

  // Per-transmitter limits in the settings store, keyed by the record's sn;
  // sn 0 reads 0 and writes nothing.
  double LowLimitTemp(const TTxMod& tx) const;
  double HighLimitTemp(const TTxMod& tx) const;
  double LowLimitRH(const TTxMod& tx) const;
  double HighLimitRH(const TTxMod& tx) const;
  void SetLowLimitTemp(const TTxMod& tx, double value) const;
  void SetHighLimitTemp(const TTxMod& tx, double value) const;
  void SetLowLimitRH(const TTxMod& tx, double value) const;
  void SetHighLimitRH(const TTxMod& tx, double value) const;
};

// The program-wide rules object. Points at a built-in instance from the
// start, so library code may use it before a program sets its own.
extern TKVXBiz* gBiz;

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
  uint32_t sn;       // 0: channel free
  char name[20];     // zero-terminated, at most 19 characters
  uint8_t led;       // LED code 0..3
  uint16_t count;
  uint8_t port;      // sensor type code with status bits
  uint8_t size;
  uint8_t data[8];   // raw reading bytes, big-endian pairs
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

class TKVXBiz {
public:
  virtual ~TKVXBiz() = default;

  // On a sensor type code.
  int SensorKind(uint8_t code) const;
  bool IsRedTemperature(uint8_t code) const;
  bool IsBlueTemperature(uint8_t code) const;
  bool IsTempHumidity(uint8_t code) const;
  bool IsPressure(uint8_t code) const;
  bool IsVoltageCurrent(uint8_t code) const;
  bool IsRTD(uint8_t code) const;
  bool HasTemperature(uint8_t code) const;  // red, blue or temperature/humidity
  QString SensorName(uint8_t code) const;
  bool IsTemperatureValid(uint8_t code, double value) const;
  bool IsHumidityValid(uint8_t code, double value) const;

  // On a state or LED code.
  bool HasReading(int state) const;
  TTxModState StateFromLed(int led, uint8_t code) const;

  // On a channel record.
  int TxSensorKind(const TTxMod& tx) const { return SensorKind(tx.port); }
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

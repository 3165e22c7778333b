/*
 * Implements the rules object's reading of channel records. Raw reading bytes are taken as
 * big-endian 16-bit pairs and scaled down by ten or a hundred, and which pair holds a value
 * depends on the sensor kind of the port code. Texts are built from those values, using the
 * settings' Metric flag for the temperature unit. The limit getters and setters pass through to
 * the settings store, keyed by the record's sn. gBiz starts out pointing at a file-local default
 * instance.
 */
#include "desktop/data/kvxbiz.h"

#include "common/sondelsettings.h"
#include "platform/textformat.h"

namespace {
// A static default, so gBiz points at a usable object before any program sets its own.
TKVXBiz gDefaultBiz;

// Raw pairs are big-endian.
int Signed16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }
// Example: bytes 0xFF 0x38 give 65336 here and -200 through Signed16.
int Unsigned16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

const QChar kDegree(0x00B0);
}  // namespace

TKVXBiz* gBiz = &gDefaultBiz;

QString TKVXBiz::SensorName(uint8_t code) const {
  if (IsRedTemperature(code)) return QStringLiteral("Temperature Sensor (Red)");
  if (IsBlueTemperature(code)) return QStringLiteral("Temperature Sensor (Blue)");
  if (IsTempHumidity(code)) return QStringLiteral("Temperature/Humidity Sensor");
  if (IsPressure(code)) return QStringLiteral("Pressure Sensor");
  if (IsVoltageCurrent(code)) return QStringLiteral("Voltage/Current Sensor");
  if (IsRTD(code)) return QStringLiteral("RTD Sensor");
  // Reached for kinds 0, 9 and 10, which none of the tests above covers.
  return QStringLiteral("Transmitter has not communicated.");
}

TTxModState TKVXBiz::StateFromLed(int led, uint8_t code) const {
  switch (led) {
    case 1:
      return tmsLive;
    case 2:
      // With LED 2, bit 0 of the code set reads as low battery; otherwise it reads as no signal.
      return (code & 1) ? tmsBatteryLow : tmsNoSignal;
    case 3:
      return tmsBatteryLow;
    default:
      return tmsNone;
  }
}

bool TKVXBiz::TxHasTemperature(const TTxMod& tx) const {
  return IsRedTemperature(tx.port) || IsBlueTemperature(tx.port) || IsRTD(tx.port) || IsTempHumidity(tx.port);
}

double TKVXBiz::TxTemperature(const TTxMod& tx, int scale) const {
  // Example: data 0x00 0xFA is 250, which gives 25.0 C or 77.0 F.
  const double c = Signed16(tx.data) / 10.0;
  return scale == ttFahrenheit ? c * 9 / 5 + 32 : c;
}

double TKVXBiz::TxHumidity(const TTxMod& tx) const { return Unsigned16(tx.data + 2) / 10.0; }

// Pressure sits in data bytes 6-7, the pair that holds the battery of temperature/humidity
// sensors; other kinds read 0.
double TKVXBiz::TxPressure(const TTxMod& tx) const { return IsPressure(tx.port) ? Signed16(tx.data + 6) / 10.0 : 0.0; }

double TKVXBiz::TxVoltage(const TTxMod& tx) const {
  return IsVoltageCurrent(tx.port) ? Unsigned16(tx.data + 2) / 10.0 : 0.0;
}

double TKVXBiz::TxBattery(const TTxMod& tx) const {
  // Hundredths of a volt: 0x01 0x2C gives 3.00 V. The pair depends on the kind, and kinds not
  // listed read 0.
  if (IsRedTemperature(tx.port) || IsBlueTemperature(tx.port) || IsPressure(tx.port))
    return Signed16(tx.data + 2) / 100.0;
  if (IsTempHumidity(tx.port)) return Signed16(tx.data + 6) / 100.0;
  return 0.0;
}

// Maps the noise byte 0..255 to -256..-1.
int TKVXBiz::TxNoise(const TTxMod& tx) const { return int(tx.Noise) - 256; }

bool TKVXBiz::TxTemperatureValid(const TTxMod& tx) const {
  // Judged in Celsius, the unit of IsTemperatureValid's ranges.
  return IsTemperatureValid(tx.port, TxTemperature(tx, ttCelsius));
}

bool TKVXBiz::TxHumidityValid(const TTxMod& tx) const { return IsHumidityValid(tx.port, TxHumidity(tx)); }

QString TKVXBiz::TxStatusText(const TTxMod& tx) const {
  // Checked in order: bit 0 of the port code (low battery) wins over bit 1 (sensor fault), which
  // wins over LED 2.
  if (tx.port & 1) return QStringLiteral("Low Battery : ") + Format(QStringLiteral("%4.2f V"), {TxBattery(tx)});
  // Code 10 has bit 1 set but is a red temperature code (kind 1), so it is not reported as a
  // fault.
  if (tx.port & 2) return tx.port == 10 ? QString() : QStringLiteral("Sensor Fault");
  if (tx.led == 2) return QStringLiteral("NO RX");
  return QString();
}

QString TKVXBiz::TxStatusOrOK(const TTxMod& tx) const {
  const QString s = TxStatusText(tx);
  return s.isEmpty() ? QStringLiteral("OK") : s;
}

QString TKVXBiz::TxReadingText(const TTxMod& tx, bool twoLines) const {
  QString text;
  if (TxHasTemperature(tx)) {
    // Without settings the temperature is shown in Celsius.
    const bool metric = gSondelSettings ? gSondelSettings->Metric() : true;
    if (metric)
      text = Format(QStringLiteral("%3.1f ") + kDegree + QStringLiteral("C"), {TxTemperature(tx, ttCelsius)});
    else
      text = Format(QStringLiteral("%3.1f ") + kDegree + QStringLiteral("F"), {TxTemperature(tx, ttFahrenheit)});
    // The separator comes before a possible humidity part; two-line output puts humidity on its
    // own line.
    text += twoLines ? QStringLiteral("\r\n") : QStringLiteral(" ");
  }
  if (IsTempHumidity(tx.port)) text += Format(QStringLiteral("%3.1f%% R.H."), {TxHumidity(tx)});
  // Pressure and voltage kinds have no temperature part, and their text replaces whatever was
  // built above.
  if (IsPressure(tx.port)) text = Format(QStringLiteral("%3.1f psi"), {TxPressure(tx)});
  if (IsVoltageCurrent(tx.port)) text = Format(QStringLiteral("%3.1f V"), {TxVoltage(tx)});
  return text;
}

double TKVXBiz::LowLimitTemp(const TTxMod& tx) const {
  // sn 0 marks a free channel, so it reads 0 and the setters below write nothing for it.
  return (tx.sn && gSondelSettings) ? gSondelSettings->LowLimitTemp(int(tx.sn)) : 0.0;
}

double TKVXBiz::HighLimitTemp(const TTxMod& tx) const {
  return (tx.sn && gSondelSettings) ? gSondelSettings->HighLimitTemp(int(tx.sn)) : 0.0;
}

double TKVXBiz::LowLimitRH(const TTxMod& tx) const {
  return (tx.sn && gSondelSettings) ? gSondelSettings->LowLimitRH(int(tx.sn)) : 0.0;
}

double TKVXBiz::HighLimitRH(const TTxMod& tx) const {
  return (tx.sn && gSondelSettings) ? gSondelSettings->HighLimitRH(int(tx.sn)) : 0.0;
}

void TKVXBiz::SetLowLimitTemp(const TTxMod& tx, double value) const {
  if (tx.sn && gSondelSettings) gSondelSettings->SetLowLimitTemp(int(tx.sn), value);
}

void TKVXBiz::SetHighLimitTemp(const TTxMod& tx, double value) const {
  if (tx.sn && gSondelSettings) gSondelSettings->SetHighLimitTemp(int(tx.sn), value);
}

void TKVXBiz::SetLowLimitRH(const TTxMod& tx, double value) const {
  if (tx.sn && gSondelSettings) gSondelSettings->SetLowLimitRH(int(tx.sn), value);
}

void TKVXBiz::SetHighLimitRH(const TTxMod& tx, double value) const {
  if (tx.sn && gSondelSettings) gSondelSettings->SetHighLimitRH(int(tx.sn), value);
}

/*
 * Holds the rules both exports share: the unit setting, captions, which sensor kinds measure which
 * quantity, and ExportReading. ExportReading takes one sample of the collector's current slot
 * through validity checks before handing out its value.
 */
#include "desktop/reports/exportreadings.h"

#include "common/sondelsettings.h"
#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"

// Celsius when no settings object exists.
bool ExportMetric() { return gSondelSettings ? gSondelSettings->Metric() : true; }

QString QuantityUnit(TExportQuantity q, bool metric) {
  switch (q) {
    case TExportQuantity::eqTemperature:
      return metric ? QStringLiteral("\u00B0C") : QStringLiteral("\u00B0F");
    case TExportQuantity::eqHumidity:
      return QStringLiteral("% RH");
    case TExportQuantity::eqPressure:
      return QStringLiteral("psi");
    case TExportQuantity::eqVoltage:
      return QStringLiteral("V");
  }
  return {};
}

QString QuantityCaption(TExportQuantity q, bool metric) {
  // Indexed by the enum value, so this order must match TExportQuantity. For example, eqHumidity
  // gives "Humidity (% RH)".
  static const char* const kNames[] = {"Temperature", "Humidity", "Pressure", "Voltage"};
  return QString::fromLatin1(kNames[int(q)]) + QStringLiteral(" (") + QuantityUnit(q, metric) + QLatin1Char(')');
}

bool MeasuresQuantity(uint8_t port, TExportQuantity q) {
  switch (q) {
    case TExportQuantity::eqTemperature:
      // RTD sensors count as measuring temperature even when HasTemperature is false.
      return gBiz->HasTemperature(port) || gBiz->IsRTD(port);
    case TExportQuantity::eqHumidity:
      return gBiz->IsTempHumidity(port);
    case TExportQuantity::eqPressure:
      return gBiz->IsPressure(port);
    case TExportQuantity::eqVoltage:
      return gBiz->IsVoltageCurrent(port);
  }
  return false;
}

bool ExportReading(const TRfDataCollector& collector, int i, TExportQuantity q, double& value, bool metric) {
  // A gap slot has no samples to read.
  if (collector.IsGap()) return false;
  const TSondelSample* s = collector.CurrentList()->GetSample(i);
  if (!s || !MeasuresQuantity(s->THData.Port, q)) return false;
  const uint8_t port = s->THData.Port;
  // A temperature from a sensor with its own range is checked in that channel, and humidity in its
  // own. RTD temperature, pressure and voltage only need a live sample that is not in the
  // invalid-data state.
  bool usable = false;
  // Range-checked kinds judge each channel: a temperature out of range
  // leaves the humidity of the same reading in place.
  if (q == TExportQuantity::eqTemperature && gBiz->HasTemperature(port))
    usable = collector.IsValid(i, csTemperature);
  else if (q == TExportQuantity::eqHumidity)
    usable = collector.IsValid(i, csHumidity);
  else  // RTD, pressure, voltage: no range of their own, only the state
    usable = s->THData.LEDstate != tmsInvalidData && collector.IsLiveSample(i);
  if (!usable) return false;
  // Humidity reads relativeHumidity; every other quantity, pressure and voltage included, reads
  // the Temperature field. For example, 20 °C written non-metric gives 20*9/5+32 = 68.
  if (q == TExportQuantity::eqHumidity)
    value = s->THData.relativeHumidity;
  else if (q == TExportQuantity::eqTemperature && !metric)
    value = double((long double)s->THData.Temperature * 9.0L / 5.0L + 32.0L);  // as the report converts
  else
    value = s->THData.Temperature;
  return true;
}

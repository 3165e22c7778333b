#include "desktop/reports/exportreadings.h"

#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"

QString QuantityCaption(TExportQuantity q) {
  switch (q) {
    case TExportQuantity::eqTemperature:
      return QStringLiteral("Temperature (\u00B0C)");
    case TExportQuantity::eqHumidity:
      return QStringLiteral("Humidity (% RH)");
    case TExportQuantity::eqPressure:
      return QStringLiteral("Pressure (psi)");
    case TExportQuantity::eqVoltage:
      return QStringLiteral("Voltage (V)");
  }
  return {};
}

bool MeasuresQuantity(uint8_t port, TExportQuantity q) {
  switch (q) {
    case TExportQuantity::eqTemperature:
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

bool ExportReading(const TRfDataCollector& collector, int i, TExportQuantity q, double& value) {
  if (collector.IsGap()) return false;
  const TSondelSample* s = collector.CurrentList()->GetSample(i);
  if (!s || s->THData.LEDstate == tmsInvalidData || !MeasuresQuantity(s->THData.Port, q)) return false;
  const uint8_t port = s->THData.Port;
  bool usable = false;
  if (q == TExportQuantity::eqTemperature && gBiz->HasTemperature(port))
    usable = collector.IsValid(i, 1);  // range-checked kinds
  else if (q == TExportQuantity::eqHumidity)
    usable = collector.IsValid(i, 2);
  else  // RTD, pressure, voltage: no range of their own
    usable = collector.HasLiveReading(i) && collector.HasDominantPort(i) && collector.HasExpectedSize(i);
  if (!usable) return false;
  value = q == TExportQuantity::eqHumidity ? s->THData.relativeHumidity : s->THData.Temperature;
  return true;
}

#pragma once
// Which quantities a transmitter measures and when a sample's value may be
// exported: the rules the CSV and the spreadsheet export share.

#include <QString>
#include <cstdint>

class TRfDataCollector;

enum class TExportQuantity { eqTemperature, eqHumidity, eqPressure, eqVoltage };
inline constexpr TExportQuantity kExportQuantities[] = {TExportQuantity::eqTemperature, TExportQuantity::eqHumidity,
                                                        TExportQuantity::eqPressure, TExportQuantity::eqVoltage};

// Whether temperatures go out in degrees Celsius: the site's setting
// "Metric", as the report uses it (off: degrees Fahrenheit). It reads the
// settings store, so an export asks once and passes the answer on: per value
// it would cost a file read, and a change during the export would mix units.
bool ExportMetric();

// Unit of a quantity as the export writes it, e.g. "°C" or "% RH".
QString QuantityUnit(TExportQuantity q, bool metric);
// Column caption of a quantity with its unit, e.g. "Temperature (°C)".
QString QuantityCaption(TExportQuantity q, bool metric);

// Whether a sensor type code measures the quantity: temperature for red,
// blue, temperature/humidity and RTD sensors, humidity for
// temperature/humidity sensors, pressure and voltage for their kinds.
bool MeasuresQuantity(uint8_t port, TExportQuantity q);

// The value of sample i of the collector's current slot for the quantity,
// when the sample is a usable reading of a sensor that measures it. A sample
// in the "invalid data" state is never used: reading it has set its value
// to 0, which is no measurement. Temperatures are in the unit of metric.
bool ExportReading(const TRfDataCollector& collector, int i, TExportQuantity q, double& value, bool metric);

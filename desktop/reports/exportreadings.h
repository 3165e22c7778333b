#pragma once
// Which quantities a transmitter measures and when a sample's value may be
// exported: the rules the CSV and the spreadsheet export share.

#include <QString>
#include <cstdint>

class TRfDataCollector;

enum class TExportQuantity { eqTemperature, eqHumidity, eqPressure, eqVoltage };
inline constexpr TExportQuantity kExportQuantities[] = {TExportQuantity::eqTemperature, TExportQuantity::eqHumidity,
                                                        TExportQuantity::eqPressure, TExportQuantity::eqVoltage};

// Column caption of a quantity with its unit, e.g. "Temperature (°C)".
QString QuantityCaption(TExportQuantity q);

// Whether a sensor type code measures the quantity: temperature for red,
// blue, temperature/humidity and RTD sensors, humidity for
// temperature/humidity sensors, pressure and voltage for their kinds.
bool MeasuresQuantity(uint8_t port, TExportQuantity q);

// The value of sample i of the collector's current slot for the quantity,
// when the sample is a usable reading of a sensor that measures it. A sample
// in the "invalid data" state is never used: reading it has set its value
// to 0, which is no measurement.
bool ExportReading(const TRfDataCollector& collector, int i, TExportQuantity q, double& value);

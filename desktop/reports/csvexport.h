#pragma once
// CSV export of the collector's time slots. RFC 4180 (CRLF, quoted fields
// where needed), UTF-8, "." decimals. Column 1 is the slot time in ISO 8601
// local time "yyyy-mm-dd hh:nn"; then, per transmitter (in serial order,
// titled as in the spreadsheet) and per quantity exported, one column titled
// "<title> <quantity (unit)>". A reading that is invalid or missing, and a
// quantity the transmitter's kind does not measure, is an empty field.

#include <QString>

class TRfDataCollector;
class TRfProgress;

struct TCsvExportOptions {
  bool Temperature = false;  // RTD sensors included
  bool Humidity = false;
  bool Pressure = false;
  bool Voltage = false;
  bool Conductivity = false;  // temperature, magnitude and phase
  // Nothing chosen above: every quantity that some transmitter of the data
  // measures.
  bool NoneChosen() const { return !Temperature && !Humidity && !Pressure && !Voltage && !Conductivity; }
};

// Walks the collector (window and interval as set) and writes fileName
// atomically. False with *error set when the file cannot be written.
bool ExportCsv(TRfDataCollector& collector, const TCsvExportOptions& options, const QString& fileName, QString* error,
               TRfProgress* progress = nullptr);

// One field, quoted when it holds a comma, quote, CR or LF.
QString CsvField(const QString& text);

#pragma once
// CSV export of the collector's time slots: the rows of the spreadsheet
// export in one file. RFC 4180 (CRLF, quoted fields where needed), UTF-8,
// "." decimals. Column 1 is the slot time "yyyy-mm-dd hh:nn"; then, per
// transmitter (in serial order, titled as in the spreadsheet) and per kind of
// data chosen, one column titled "<title> <kind>". Invalid or missing
// readings are empty fields.

#include <QString>

class TRfDataCollector;
class TRfProgress;

struct TCsvExportOptions {
  bool Temperature = false;
  bool Humidity = false;
  bool Conductivity = false;  // temperature, magnitude and phase
};

// Walks the collector (window and interval as set) and writes fileName
// atomically. False with *error set when nothing is chosen or the file
// cannot be written.
bool ExportCsv(TRfDataCollector& collector, const TCsvExportOptions& options, const QString& fileName, QString* error,
               TRfProgress* progress = nullptr);

// One field, quoted when it holds a comma, quote, CR or LF.
QString CsvField(const QString& text);

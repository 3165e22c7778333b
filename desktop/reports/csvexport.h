#pragma once
// CSV export of the collector's time slots. RFC 4180 (CRLF, quoted fields
// where needed), UTF-8 with a byte-order mark (spreadsheets read UTF-8 text
// as such only with it), "," between fields and "." decimals unless asked
// otherwise (";" and "," for locales that write decimal commas). Column 1 is
// the slot time in ISO 8601
// local time "yyyy-mm-dd hh:nn"; then, per transmitter (in serial order,
// titled as in the spreadsheet) and per quantity exported, one column titled
// "<title> <quantity (unit)>". A reading that is invalid or missing, and a
// quantity the transmitter's kind does not measure, is an empty field.

#include <QChar>
#include <QString>

class QLocale;

class TRfDataCollector;
class TRfProgress;

struct TCsvExportOptions {
  bool Temperature = false;  // RTD sensors included
  bool Humidity = false;
  bool Pressure = false;
  bool Voltage = false;
  bool Conductivity = false;  // temperature, magnitude and phase
  QChar Separator = QLatin1Char(',');
  bool DecimalComma = false;
  bool ByteOrderMark = true;
  // Nothing chosen above: every quantity that some transmitter of the data
  // measures.
  bool NoneChosen() const { return !Temperature && !Humidity && !Pressure && !Voltage && !Conductivity; }
};

// Walks the collector (window and interval as set) and writes fileName
// atomically. False with *error set when the file cannot be written.
bool ExportCsv(TRfDataCollector& collector, const TCsvExportOptions& options, const QString& fileName, QString* error,
               TRfProgress* progress = nullptr);

// Separator and decimal comma as this locale writes numbers: ";" and a decimal
// comma where the decimal point is a comma, "," and "." elsewhere.
void SetCsvFormatForLocale(TCsvExportOptions& options, const QLocale& locale);

// One field, quoted when it holds the separator, a quote, CR or LF.
QString CsvField(const QString& text, QChar separator = QLatin1Char(','));

/*
 * Builds the whole CSV body in memory, then writes it with its header in one go. ColumnKinds
 * decides the column kinds. ExportCsv walks every slot and fills a grid of cells, one per
 * transmitter and kind, which becomes one row per slot. The header is built afterwards, because
 * transmitter titles come from names seen during the walk. Numbers use the shortest text that
 * reads back to the same value, with a decimal comma when asked.
 */
#include "desktop/reports/csvexport.h"

#include <QLocale>
#include <QSaveFile>
#include <cmath>
#include <vector>

#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/exportreadings.h"
#include "platform/ansi.h"
#include "platform/datetimeformat.h"

namespace {

// One column kind per transmitter: a quantity, or magnitude or phase.
struct TColumnKind {
  QString caption;
  // False for the magnitude and phase columns, whose quantity is then unused; phase picks which of
  // those two values is written.
  bool isQuantity;
  TExportQuantity quantity;
  bool phase;
};

QString Number(double v, bool decimalComma) {
  // NaN and infinities give an empty field. For example, 21.5 with decimalComma becomes "21,5".
  if (!std::isfinite(v)) return QString();
  QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
  if (decimalComma) text.replace(QLatin1Char('.'), QLatin1Char(','));
  return text;
}

// Quantities some transmitter of the collection measures.
bool Held(const TRfDataCollector& collector, TExportQuantity q) {
  // Scans every sample of every slot until the first transmitter with a positive serial whose port
  // measures q. A false answer costs a full pass over the collection.
  const TSondelSampleListCollection& all = *collector.Collection();
  for (int l = 0; l < all.Count(); ++l) {
    const TSondelSampleList* list = all.GetList(l);
    for (int k = 0; k < list->Count(); ++k) {
      const TSondelSample* s = list->GetSample(k);
      if (s && s->THData.serialNumber > 0 && MeasuresQuantity(s->THData.Port, q)) return true;
    }
  }
  return false;
}

std::vector<TColumnKind> ColumnKinds(const TRfDataCollector& collector, const TCsvExportOptions& o, bool metric) {
  std::vector<TColumnKind> kinds;
  const bool all = o.NoneChosen();
  // Indexed by the enum's value, so its order must follow TExportQuantity. Temperature is also
  // chosen when only Conductivity is set.
  const bool chosen[] = {o.Temperature || o.Conductivity, o.Humidity, o.Pressure, o.Voltage};
  for (TExportQuantity q : kExportQuantities)
    if (all ? Held(collector, q) : chosen[int(q)]) kinds.push_back({QuantityCaption(q, metric), true, q, false});
  // When nothing was chosen and nothing is held, one temperature column per transmitter is used,
  // so the file still has data columns.
  if (all && kinds.empty())
    kinds.push_back(
        {QuantityCaption(TExportQuantity::eqTemperature, metric), true, TExportQuantity::eqTemperature, false});
  // Conductivity adds magnitude and phase columns after the quantity columns, in that order.
  if (o.Conductivity) {
    kinds.push_back({QStringLiteral("Magnitude"), false, {}, false});
    kinds.push_back({QStringLiteral("Phase"), false, {}, true});
  }
  return kinds;
}

}  // namespace

void SetCsvFormatForLocale(TCsvExportOptions& options, const QLocale& locale) {
  // For example, a locale that writes 3,5 gets a decimal comma and ';', so decimals do not split
  // fields.
  options.DecimalComma = locale.decimalPoint() == QLatin1String(",");
  options.Separator = options.DecimalComma ? QLatin1Char(';') : QLatin1Char(',');
}

QString CsvField(const QString& text, QChar separator) {
  // Text needing no quoting is returned untouched. Otherwise each quote is doubled and the whole
  // is wrapped in quotes, so a"b becomes "a""b".
  if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
      !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool ExportCsv(TRfDataCollector& collector, const TCsvExportOptions& options, const QString& fileName, QString* error,
               TRfProgress* progress) {
  const bool metric = ExportMetric();
  const std::vector<TColumnKind> kinds = ColumnKinds(collector, options, metric);
  const QChar sep = options.Separator;
  const bool comma = options.DecimalComma;
  // Columns follow the serial list: serial p owns cells p*kinds.size() onward, and titles[p] holds
  // its title, which stays empty until a name is seen.
  const TSerialList& serials = collector.Collection()->SerialList();
  const int n = serials.Count();
  QStringList titles(n);
  QByteArray body;
  if (progress) {
    progress->SetCaption(QStringLiteral("Exporting Data to CSV file..."));
    progress->SetMin(0);
    progress->SetMax(collector.Collection()->Count());
    progress->SetPosition(0);
  }
  int position = 0;
  if (collector.First()) {
    // Holds one row: n transmitters by kinds.size() cells. It is blanked for each slot, so a
    // transmitter absent from a slot leaves empty fields.
    std::vector<QString> cells(size_t(n) * kinds.size());
    do {
      const TSondelSampleList* slot = collector.CurrentList();
      std::fill(cells.begin(), cells.end(), QString());
      for (int k = 0; k < slot->Count(); ++k) {
        const TSondelSample* sample = slot->GetSample(k);
        // Serial 0 and serials missing from the list get no column.
        if (!sample || sample->THData.serialNumber == 0) continue;
        const int col = serials.IndexOfSerial(sample->THData.serialNumber);
        if (col < 0) continue;
        // The first non-empty name seen wins. Without one, the title becomes "Tx <serial>" once a
        // sample holds a reading. If neither happens, the title stays empty and the header writes
        // "Unassigned".
        if (titles[col].isEmpty()) {
          const QString name = FromAnsi(sample->THData.NameBytes());
          if (!name.isEmpty())
            titles[col] = name;
          else if (gBiz->HasReading(sample->THData.LEDstate))
            titles[col] = QStringLiteral("Tx ") + QString::number(sample->THData.serialNumber);
        }
        for (size_t j = 0; j < kinds.size(); ++j) {
          QString& cell = cells[size_t(col) * kinds.size() + j];
          double value = 0;
          if (kinds[j].isQuantity) {
            // ExportReading judges validity and converts units; when it answers false, the field
            // stays empty.
            if (ExportReading(collector, k, kinds[j].quantity, value, metric))
              cell = CsvField(Number(value, comma), sep);
          } else if (collector.IsValid(k, csAny) && sample->THData.LEDstate != tmsInvalidData) {
            cell = CsvField(Number(kinds[j].phase ? sample->CSData.phase : sample->CSData.magnitude, comma), sep);
          }
        }
      }
      QString line = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), slot->ListTime);
      for (const QString& cell : cells) line += sep + cell;
      line += QLatin1String("\r\n");
      body += line.toUtf8();
      if (progress) progress->SetPosition(++position);
    } while (collector.Next());
  }
  // Built after the walk, since titles are complete only once every slot has been seen. The
  // optional byte-order mark goes in front of the first field.
  QString header = options.ByteOrderMark ? QStringLiteral("\uFEFFTime") : QStringLiteral("Time");
  for (int p = 0; p < n; ++p) {
    const QString title = titles[p].isEmpty() ? QStringLiteral("Unassigned") : titles[p];
    for (const TColumnKind& kind : kinds) header += sep + CsvField(title + QLatin1Char(' ') + kind.caption, sep);
  }
  header += QLatin1String("\r\n");

  QSaveFile file(fileName);
  // QSaveFile writes a temporary file and replaces fileName only on commit. If any step fails, an
  // existing file stays as it was and the error text goes to *error.
  if (!file.open(QIODevice::WriteOnly) || file.write(header.toUtf8()) < 0 || file.write(body) < 0 || !file.commit()) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
    return false;
  }
  if (progress) progress->SetCaption(QStringLiteral("Export completed."));
  return true;
}

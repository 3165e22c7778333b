#include "csvexport.h"

#include <QLocale>
#include <QSaveFile>
#include <cmath>
#include <vector>

#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfprogress.h"
#include "platform/ansi.h"
#include "platform/datetimeformat.h"

namespace {

struct TKind {
  const char* caption;
  int field;  // 0 temperature, 1 humidity, 2 magnitude, 3 phase
};

double FieldValue(const TSondelSample& s, int field) {
  switch (field) {
    case 0:
      return s.THData.Temperature;
    case 1:
      return s.THData.relativeHumidity;
    case 2:
      return s.CSData.magnitude;
    default:
      return s.CSData.phase;
  }
}

QString Number(double v) {
  return std::isfinite(v) ? QString::number(v, 'g', QLocale::FloatingPointShortest) : QString();
}

}  // namespace

QString CsvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r')) &&
      !text.contains(QLatin1Char('\n')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool ExportCsv(TRfDataCollector& collector, const TCsvExportOptions& options, const QString& fileName, QString* error,
               TRfProgress* progress) {
  std::vector<TKind> kinds;
  if (options.Temperature || options.Conductivity) kinds.push_back({"Temperature (\u00B0C)", 0});
  if (options.Humidity) kinds.push_back({"Humidity (% RH)", 1});
  if (options.Conductivity) {
    kinds.push_back({"Magnitude", 2});
    kinds.push_back({"Phase", 3});
  }
  if (kinds.empty()) {
    if (error) *error = QStringLiteral("no kind of data chosen for the CSV export");
    return false;
  }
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
    std::vector<QString> cells(size_t(n) * kinds.size());
    do {
      const TSondelSampleList* slot = collector.CurrentList();
      std::fill(cells.begin(), cells.end(), QString());
      for (int k = 0; k < slot->Count(); ++k) {
        const TSondelSample* sample = slot->GetSample(k);
        if (!sample || sample->THData.serialNumber == 0) continue;
        const int col = serials.IndexOfSerial(sample->THData.serialNumber);
        if (col < 0) continue;
        if (titles[col].isEmpty()) {
          const QString name = FromAnsi(sample->THData.NameBytes());
          if (!name.isEmpty())
            titles[col] = name;
          else if (gBiz->HasReading(sample->THData.LEDstate))
            titles[col] = QStringLiteral("Tx ") + QString::number(sample->THData.serialNumber);
        }
        if (!collector.IsValid(k, 0)) continue;
        for (size_t j = 0; j < kinds.size(); ++j)
          cells[size_t(col) * kinds.size() + j] = Number(FieldValue(*sample, kinds[j].field));
      }
      QString line = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), slot->ListTime);
      for (const QString& cell : cells) line += QLatin1Char(',') + cell;
      line += QLatin1String("\r\n");
      body += line.toUtf8();
      if (progress) progress->SetPosition(++position);
    } while (collector.Next());
  }
  QString header = QStringLiteral("Time");
  for (int p = 0; p < n; ++p) {
    const QString title = titles[p].isEmpty() ? QStringLiteral("Unassigned") : titles[p];
    for (const TKind& kind : kinds)
      header += QLatin1Char(',') + CsvField(title + QLatin1Char(' ') + QString::fromUtf8(kind.caption));
  }
  header += QLatin1String("\r\n");

  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(header.toUtf8()) < 0 || file.write(body) < 0 || !file.commit()) {
    if (error) *error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
    return false;
  }
  if (progress) progress->SetCaption(QStringLiteral("Export completed."));
  return true;
}

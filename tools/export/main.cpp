// sondel-export: reads data files through the collector and writes the time
// slots into a copy of a spreadsheet template, or into a CSV file.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "common/sondelsettings.h"
#include "csvexport.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "exportoptions.h"
#include "nvexcel.h"
#include "rfdataexport.h"
#include "templatelist.h"

namespace {

void Print(FILE* f, const QString& text) { std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), f); }

// A template given by name only is looked for in the program's templates folder.
QString FindTemplate(const QString& name) {
  if (QFileInfo::exists(name)) return name;
  const QString shipped = TemplateFolder() + QLatin1Char('/') + name;
  return QFileInfo::exists(shipped) ? shipped : name;
}

void Configure(TRfDataCollector& c, const TExportOptions& o) {
  c.SetInterval(o.Interval);
  c.SetWindowTimes(o.StartHour, o.StartMinute, o.EndHour, o.EndMinute);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  args.removeFirst();
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kExportUsage, stdout);
    return 0;
  }
  TExportOptions o;
  QString error;
  if (!ParseExportOptions(args, o, &error)) {
    Print(stderr, QStringLiteral("sondel-export: ") + error);
    std::fputs(kExportUsage, stderr);
    return 2;
  }
  TSondelSettingsScope settings;
  try {
    if (o.Kind == TExportOptions::ekCsv) {
      TRfDataCollector collector;
      const int scans = collector.ReadFiles(o.DataFiles);
      Configure(collector, o);
      TCsvExportOptions csv;
      csv.Temperature = o.Temperature;
      csv.Humidity = o.Humidity;
      if (!ExportCsv(collector, csv, o.Out, &error)) {
        Print(stderr, QStringLiteral("sondel-export: ") + error);
        return 1;
      }
      Print(stdout, QStringLiteral("%1 scans exported to %2").arg(scans).arg(o.Out));
      return 0;
    }
    TRFDataExport exporter;
    exporter.ExportTemperature = o.Temperature;
    exporter.ExportHumidity = o.Humidity;
    exporter.ExcelLink->OutputFile = o.Out;
    const int scans = exporter.Collector->ReadFiles(o.DataFiles);
    Configure(*exporter.Collector, o);
    if (!exporter.ExportToTemplate(FindTemplate(o.Template), nullptr)) return 1;  // the message is out
    Print(stdout, QStringLiteral("%1 scans exported to %2").arg(scans).arg(exporter.ExcelLink->WrittenFile()));
    return 0;
  } catch (const EExcelError& e) {
    Print(stderr, QStringLiteral("sondel-export: ") + e.Message());
  } catch (const ERfError& e) {
    Print(stderr, QStringLiteral("sondel-export: ") + e.Message());
  }
  return 1;
}

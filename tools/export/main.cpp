// sondel-export: reads data files through the collector and writes the time
// slots into a copy of a spreadsheet template, or into a CSV file.
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "desktop/reports/csvexport.h"
#include "desktop/reports/datafilecheck.h"
#include "desktop/data/readingheap.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "tools/export/exportoptions.h"
#include "desktop/reports/nvexcel.h"
#include "desktop/reports/rfdataexport.h"
#include "desktop/reports/templatelist.h"
#include "desktop/reports/toolnotifier.h"

namespace {
const QString kProgram = QStringLiteral("sondel-export");

// Text is converted to the local 8-bit encoding and ends with a newline.
void Print(FILE* f, const QString& text) { std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), f); }

// A template given by name only is looked for in the program's templates folder.
QString FindTemplate(const QString& name) {
  // A path that exists as given, relative to the working folder, wins. If neither path exists, the
  // name comes back unchanged, so the later open reports the name the user gave.
  if (QFileInfo::exists(name)) return name;
  const QString shipped = TemplateFolder() + QLatin1Char('/') + name;
  return QFileInfo::exists(shipped) ? shipped : name;
}

void Configure(TRfDataCollector& c, const TExportOptions& o) {
  // The option header says -1 times mean the first or last scan's.
  c.SetInterval(o.Interval);
  c.SetWindowTimes(o.StartHour, o.StartMinute, o.EndHour, o.EndMinute);
}

// Checks every input before the export and names each problem on stderr.
// Answers the files that can be read; problems counts the files that are
// missing, unreadable or damaged.
QStringList CheckInputs(const QStringList& files, int& problems) {
  QStringList readable;
  problems = 0;
  for (const QString& entry : files) {
    // When LocateDataFile returns empty, the entry itself is checked, so the message names what
    // the user wrote.
    const QString path = LocateDataFile(entry);
    TDataFileCheck check = CheckDataFile(path.isEmpty() ? entry : path);
    if (!check.IsClean()) {
      ++problems;
      for (const QString& line : DescribeDataFileCheck(check)) Print(stderr, kProgram + QStringLiteral(": ") + line);
    }
    // A file that opened but is damaged counts as a problem and is still read, so its good scans
    // are exported.
    if (check.Opened) readable.append(path);
  }
  return readable;
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedBlocksForReuse();
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  // Drops the program name so that args[0] is the command.
  args.removeFirst();
  if (AnswerHelpOrVersion(args, kProgram, QString::fromLatin1(kExportUsage))) return 0;
  TExportOptions o;
  QString error;
  // Bad arguments leave through UsageError, which per the usage text exits 2.
  if (!ParseExportOptions(args, o, &error)) return UsageError(kProgram, error);
  // Settings are opened only after the arguments parse, and before inputs are located and
  // templates looked up.
  TSondelSettingsScope settings;
  TToolNotifier notifier(kProgram);
  int problems = 0;
  const QStringList files = CheckInputs(o.DataFiles, problems);
  // With --strict, any problem stops the run before anything is read or written, and it exits 1.
  if (problems > 0 && o.Strict) {
    Print(stderr,
          kProgram + QStringLiteral(": %1 data file(s) missing or damaged; nothing written (--strict)").arg(problems));
    return 1;
  }
  // The output is always reported. The result is 0 only when every input was clean; for example,
  // with three files of which one is damaged, the file is still written and the result is 1.
  auto done = [&](int scans, const QString& written) {
    Print(stdout, QStringLiteral("%1 scans exported to %2").arg(scans).arg(written));
    if (problems == 0) return 0;
    Print(stderr, kProgram + QStringLiteral(": %1 data file(s) missing or damaged; %2 holds what could be read")
                                 .arg(problems)
                                 .arg(written));
    return 1;
  };
  try {
    if (o.Kind == TExportOptions::ekCsv) {
      TRfDataCollector collector;
      // The count returned by ReadFiles is only used in the final message.
      const int scans = collector.ReadFiles(files);
      Configure(collector, o);
      TCsvExportOptions csv;
      csv.Temperature = o.Temperature;
      csv.Humidity = o.Humidity;
      csv.Pressure = o.Pressure;
      csv.Voltage = o.Voltage;
      csv.Separator = o.Separator;
      csv.DecimalComma = o.DecimalComma;
      // The byte-order mark is on unless --no-bom was given.
      csv.ByteOrderMark = !o.NoBom;
      if (!ExportCsv(collector, csv, o.Out, &error)) {
        Print(stderr, kProgram + QStringLiteral(": ") + error);
        return 1;
      }
      return done(scans, o.Out);
    }
    TRFDataExport exporter;
    exporter.ExportTemperature = o.Temperature;
    exporter.ExportHumidity = o.Humidity;
    exporter.ExcelLink->OutputFile = o.Out;
    const int scans = exporter.Collector->ReadFiles(files);
    Configure(*exporter.Collector, o);
    if (!exporter.ExportToTemplate(FindTemplate(o.Template), nullptr)) return 1;  // the message is out
    // Reports the name the Excel link says it wrote, not o.Out.
    return done(scans, exporter.ExcelLink->WrittenFile());
  } catch (const EExcelError& e) {
    // Both error kinds are printed and fall through to exit status 1.
    Print(stderr, kProgram + QStringLiteral(": ") + e.Message());
  } catch (const ERfError& e) {
    Print(stderr, kProgram + QStringLiteral(": ") + e.Message());
  }
  return 1;
}

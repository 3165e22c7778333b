// sondel-report: reads a month of data files of one or more receivers and
// writes the monthly statistics report as PDF and the statistics as JSON.
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

#include "common/sondelsettings.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "platform/datetimeformat.h"
#include "qualityfigures.h"
#include "qttextmeasurer.h"
#include "reportoptions.h"
#include "reportrenderer.h"
#include "rfdatareporter.h"
#include "statsjson.h"

namespace {

void Print(FILE* f, const QString& text) { std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), f); }

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
  *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a platform; a headless one serves for PDF output.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments();
  args.removeFirst();
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kReportUsage, stdout);
    return 0;
  }
  TReportOptions options;
  QString error;
  if (!ParseReportOptions(args, options, &error)) {
    Print(stderr, QStringLiteral("sondel-report: ") + error);
    std::fputs(kReportUsage, stderr);
    return 2;
  }

  TSondelSettingsScope settings;
  if (!options.DataPath.isEmpty()) gSondelSettings->SetSessionDataPath(options.DataPath);
  TQtTextMeasurer measurer;
  TRfMonthlyStats report;
  report.SetTextMeasurer(&measurer);
  report.Year = quint16(options.Year);
  report.Month = quint16(options.Month);
  const QString period = LongMonthName(options.Month) + QLatin1Char(' ') + QString::number(options.Year);
  try {
    for (const QString& receiver : options.Receivers) report.AddReceiver(receiver);
    if (report.RecordCount == 0) {
      Print(stdout, QStringLiteral("No data for %1 from receiver(s) %2 in %3; no report written.")
                        .arg(period, options.Receivers.join(QLatin1String(", ")), gSondelSettings->DataPath()));
      TRfDataStatsCollector empty;
      if (!options.StatsFile.isEmpty() &&
          !WriteFile(options.StatsFile, AddQualityToStatsJson(StatsToJson(empty), TQualityFigures{}), &error)) {
        Print(stderr, QStringLiteral("sondel-report: ") + error);
        return 1;
      }
      return 0;
    }
    bool rendered = true;
    report.Executor = [&](const TReportProject& project) {
      if (!options.PdfFile.isEmpty())
        rendered = RenderReportToPdf(project, options.PdfFile, QStringLiteral("Monthly Stats ") + period, &error);
    };
    report.Generate(false);
    if (!rendered) {
      Print(stderr, QStringLiteral("sondel-report: ") + error);
      return 1;
    }
  } catch (const ERfError& e) {
    Print(stderr, QStringLiteral("sondel-report: ") + e.Message());
    return 1;
  }
  TQualityFigures quality;
  quality.Settings = {options.MktActivationOverR, options.IntervalMinutes};
  if (!options.StatsFile.isEmpty()) quality.Collect(*report.Collector);
  if (!options.StatsFile.isEmpty() &&
      !WriteFile(options.StatsFile, AddQualityToStatsJson(StatsToJson(*report.Stats), quality), &error)) {
    Print(stderr, QStringLiteral("sondel-report: ") + error);
    return 1;
  }
  const int sections = report.Stats->SectionCount();
  Print(stdout, QStringLiteral("%1: %2 scans from %3 data file(s), %4 section(s) on %5 page(s).")
                    .arg(period)
                    .arg(report.RecordCount)
                    .arg(report.DataFilesRead().size())
                    .arg(sections)
                    .arg(TRfMonthlyStats::PageTotal(sections)));
  Print(stdout, QStringLiteral("Data files SHA-256: ") + report.DataDigest());
  if (!options.PdfFile.isEmpty()) Print(stdout, QStringLiteral("Report written to ") + options.PdfFile);
  if (!options.StatsFile.isEmpty()) Print(stdout, QStringLiteral("Statistics written to ") + options.StatsFile);
  return 0;
}

// sondel-report: reads a month of data files of one or more receivers and
// writes the monthly statistics report as PDF and the statistics as JSON.
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>
#include <cstdio>
#include <future>

#include "platform/auditlog.h"
#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "desktop/reports/datafilecheck.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/readingheap.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/reports/render/headlessgui.h"
#include "platform/datetimeformat.h"
#include "desktop/reports/qualityfigures.h"
#include "desktop/reports/qualitysummary.h"
#include "desktop/reports/render/qttextmeasurer.h"
#include "tools/report/reportoptions.h"
#include "desktop/reports/render/reportrenderer.h"
#include "desktop/reports/rfdatareporter.h"
#include "desktop/reports/statsjson.h"
#include "desktop/reports/toolnotifier.h"

namespace {
const QString kProgram = QStringLiteral("sondel-report");

void Print(FILE* f, const QString& text) { std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), f); }

// "-" is standard output.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
  if (path == QLatin1String("-")) {
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0)
      return true;
    *error = QStringLiteral("cannot write the statistics to standard output");
    return false;
  }
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
  *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
  return false;
}

// Names every damaged file of one receiver and every file whose slot layout
// differs from the receiver's other files. Answers the number of files that
// read at least one scan; damaged counts the files with damage.
int CheckReceiverFiles(const QString& receiver, const QList<TDataFileCheck>& checks, int& damaged) {
  QHash<int, int> layouts;  // slots per scan -> files
  int read = 0;
  for (const TDataFileCheck& c : checks) {
    for (const QString& line : DescribeDataFileCheck(c)) Print(stderr, kProgram + QStringLiteral(": ") + line);
    if (!c.IsClean()) ++damaged;
    if (c.Scans > 0) {
      ++read;
      ++layouts[c.Slots];
    }
  }
  if (layouts.size() < 2) return read;
  // The receiver's layout is the one most of its files hold; on a tie, its first file's.
  int usual = 0;
  for (const TDataFileCheck& c : checks)
    if (c.Scans > 0 && (usual == 0 || layouts[c.Slots] > layouts[usual])) usual = c.Slots;
  for (const TDataFileCheck& c : checks)
    if (c.Scans > 0 && c.Slots != usual)
      Print(stderr, kProgram + QStringLiteral(": %1: %2-slot scans, but receiver %3's other files hold %4-slot "
                                              "scans; its transmitters are merged into %3's sections")
                                   .arg(c.Path)
                                   .arg(c.Slots)
                                   .arg(receiver)
                                   .arg(usual));
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  // Help, version and usage errors need no platform.
  if (AnswerHelpOrVersion(args, kProgram, QString::fromLatin1(kReportUsage))) return 0;
  TReportOptions options;
  QString error;
  if (!ParseReportOptions(args, options, &error)) return UsageError(kProgram, error);

  KeepFreedBlocksForReuse();
  THeadlessGui headless;  // fonts need a platform; a headless one serves for PDF output
  QGuiApplication app(argc, argv);
  TSondelSettingsScope settings;
  TToolNotifier notifier(kProgram);
  if (!options.DataPath.isEmpty()) gSondelSettings->SetSessionDataPath(options.DataPath);
  // With the statistics on standard output the summary goes to stderr.
  FILE* summary = options.StatsFile == QLatin1String("-") ? stderr : stdout;
  TQtTextMeasurer measurer;
  TRfMonthlyStats report;
  report.SetTextMeasurer(&measurer);
  report.Year = quint16(options.Year);
  report.Month = quint16(options.Month);
  report.QualitySummary = options.Summary.value_or(gSondelSettings->ReportQualitySummary());
  const QString period = LongMonthName(options.Month) + QLatin1Char(' ') + QString::number(options.Year);
  int filesRead = 0, damaged = 0;
  // One set of figures for the statistics and the summary pages.
  TQualityFigures quality;
  const TQualitySettings stored = StoredQualitySettings(*gSondelSettings);
  quality.Settings = {options.MktActivationOverR.value_or(stored.ActivationOverR),
                      options.IntervalMinutes.value_or(stored.IntervalMinutes)};
  // Made beside the rendering; declared after what it reads, so that on any
  // way out it is waited for before those go.
  std::future<QByteArray> statsJson;
  try {
    for (const QString& receiver : options.Receivers) {
      const qsizetype before = report.DataFileChecks().size();
      report.AddReceiver(receiver);
      filesRead += CheckReceiverFiles(receiver, report.DataFileChecks().mid(before), damaged);
    }
    if (report.RecordCount == 0) {
      Print(stderr,
            QStringLiteral("%1: no data for %2 from receiver(s) %3 in %4; no report written.")
                .arg(kProgram, period, options.Receivers.join(QLatin1String(", ")), gSondelSettings->DataPath()));
      TRfDataStatsCollector empty;
      if (!options.StatsFile.isEmpty() &&
          !WriteFile(options.StatsFile, AddQualityToStatsJson(StatsToJson(empty), quality), &error))
        Print(stderr, kProgram + QStringLiteral(": ") + error);
      return 1;
    }
    bool rendered = true;
    TReportPdfOptions pdf;
    pdf.Title = QStringLiteral("Monthly Stats ") + period;
    pdf.Author = ReportSiteName();
    pdf.Subject = period + QStringLiteral(", receiver(s) ") + options.Receivers.join(QLatin1String(", "));
    pdf.Creator = kProgram + QLatin1Char(' ') + SuiteVersion();
    pdf.Paper = options.Paper.value_or(CurrentReportPaper());
    pdf.PdfA = options.PdfA;
    if (!options.StatsFile.isEmpty() || report.QualitySummary) report.Quality = &quality;
    report.Executor = [&](const TReportProject& project) {
      // The figures are final once the pages are laid out: their JSON is
      // made on the other core while this one renders the pages.
      if (!options.StatsFile.isEmpty())
        statsJson =
            std::async(std::launch::async, [&] { return AddQualityToStatsJson(StatsToJson(*report.Stats), quality); });
      if (!options.PdfFile.isEmpty()) rendered = RenderReportToPdf(project, options.PdfFile, pdf, &error);
    };
    report.Generate(false);
    if (!rendered) {
      Print(stderr, kProgram + QStringLiteral(": ") + error);
      return 1;
    }
  } catch (const ERfError& e) {
    Print(stderr, kProgram + QStringLiteral(": ") + e.Message());
    return 1;
  }
  if (!options.StatsFile.isEmpty() &&
      !WriteFile(options.StatsFile,
                 statsJson.valid() ? statsJson.get() : AddQualityToStatsJson(StatsToJson(*report.Stats), quality),
                 &error)) {
    Print(stderr, kProgram + QStringLiteral(": ") + error);
    return 1;
  }
  const int sections = report.Stats->SectionCount();
  Print(summary, QStringLiteral("%1: %2 scans from %3 data file(s), %4 section(s) on %5 page(s).")
                     .arg(period)
                     .arg(report.RecordCount)
                     .arg(filesRead)
                     .arg(sections)
                     .arg(TRfMonthlyStats::PageTotal(sections)));
  Print(summary, QStringLiteral("Data files SHA-256: ") + report.DataDigest());
  {
    TAuditEntry made;
    made.event = QStringLiteral("report");
    made.key = QStringLiteral("Monthly report %1").arg(period);
    made.detail = QStringLiteral("receivers %1; data files SHA-256 %2%3")
                      .arg(options.Receivers.join(QLatin1String(", ")), report.DataDigest(),
                           options.PdfFile.isEmpty() ? QString() : QStringLiteral("; written to ") + options.PdfFile);
    QString why;
    if (!AppendAudit({made}, &why))
      Print(stderr, kProgram + QStringLiteral(": the report is not recorded in the audit trail: ") + why);
  }
  if (report.QualitySummary)
    Print(summary, QStringLiteral("Quality summary on %1 page(s).")
                       .arg(TQualitySummary::PageTotal(int(quality.Transmitters.size()))));
  if (!options.PdfFile.isEmpty()) Print(summary, QStringLiteral("Report written to ") + options.PdfFile);
  if (!options.StatsFile.isEmpty() && options.StatsFile != QLatin1String("-"))
    Print(summary, QStringLiteral("Statistics written to ") + options.StatsFile);
  if (damaged > 0) {
    Print(stderr,
          kProgram + QStringLiteral(": %1 damaged data file(s); the report holds what could be read").arg(damaged));
    return 1;
  }
  return 0;
}

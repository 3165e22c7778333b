#pragma once
// The exporter: writes the collector's time slots into a spreadsheet template
// (one row per slot, one column per transmitter) and builds chart series.
// The caller reads the data files into Collector and sets its window and
// interval first.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

#include "desktop/data/slotcache.h"
#include "desktop/reports/chartseries.h"
#include "desktop/reports/nvexcel.h"

class TRfDataCollector;
class TRfProgress;
class TSondelSampleList;
struct TSondelSample;

// The value of a sample a sheet receives.
enum TExportField { efTemperature = 0, efHumidity = 1, efMagnitude = 2, efPhase = 3 };

class TRFDataExport {
 public:
  TRFDataExport();
  ~TRFDataExport();
  TRFDataExport(const TRFDataExport&) = delete;
  TRFDataExport& operator=(const TRFDataExport&) = delete;

  QString TemplateFile;
  std::unique_ptr<TRfExcelSession> ExcelLink;
  bool ExportTemperature = false;
  bool ExportHumidity = false;
  bool ExportConductivity = false;
  bool IsOpened = false;
  std::unique_ptr<TRfDataCollector> Collector;

  // False when the template lacks a sheet the chosen data needs (the error
  // box has been shown and nothing was written). Raises EExcelError when the
  // template cannot be opened or the workbook not written. With refusal the
  // reason goes there instead of to the notifier (work on a worker thread:
  // the caller shows it, with kTemplateHelpContext).
  bool ExportToTemplate(const QString& templateFile, TRfProgress* progress, QString* refusal = nullptr);
  static constexpr int kTemplateHelpContext = 601;
  void ExportRows(TRfProgress* progress);
  void WriteSlotRow(const TSondelSampleList& slot);

  // Chart series (see chartseries.h): one series per transmitter and chosen
  // channel; answers the number of series shown.
  int LoadChart(TChart* chart, TChartSeriesList* seriesList, TRfProgress* progress, bool temperature, bool humidity,
                bool noiseSignal, bool magnitudePhase);
  void AddSlotToSeries(const TSondelSampleList& slot, int channel);
  static QString SeriesTitle(const TSondelSample& sample, const QString& titleSuffix);
  static double ChannelValue(const TSondelSample& sample, int channel);

  // Column titles of the transmitters; row 1 holds them with the unit of
  // the sheet's values, after "Time" in A1.
  const QStringList& Titles() const { return fTitles; }

 private:
  struct TSheetTarget {
    QString name;
    TExportField field;
    QVariantList values;
  };
  void SelectSheets();
  int ColumnOf(const TSondelSample& sample, int position) const;

  std::vector<TSheetTarget> fSheets;
  QStringList fTitles;
  bool fMetric = true;  // the site's unit, read once per export
  TRfProgress* fProgress = nullptr;
  int fProgressPosition = 0;
  TChart* fChart = nullptr;
  TChartSeriesList* fSeriesList = nullptr;
  TChartSeriesList fOwnList;                       // used when the caller keeps no list
  QHash<quint64, int> fSeriesIndex;                // serial and channel -> first entry of the list for them
  TSlotCache<TChartSeries*> fSeriesByPosition[7];  // per channel: series of each sample position
  std::vector<bool> fLive;                         // IsLiveSample of each sample of the slot being charted
  double fLabelTime = 0;                           // the slot whose label fLabel is
  QString fLabel;
};

// Sheet names the exporter fills.
inline const QString kTemperatureSheet = QStringLiteral("Temperature_Data");
inline const QString kHumiditySheet = QStringLiteral("Humidity_Data");
inline const QString kMagnitudeSheet = QStringLiteral("Magnitude_Data");
inline const QString kPhaseSheet = QStringLiteral("Phase_Data");

#include "desktop/reports/rfdataexport.h"

#include "desktop/data/kvxbiz.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfnotifier.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/exportreadings.h"
#include "platform/ansi.h"
#include "platform/daynumber.h"

namespace {
// The value of a sheet's field for sample i of the current slot; false
// leaves the cell empty. Temperature and humidity follow the sensor's kind
// (a temperature-only sensor has no humidity, not a humidity of 0).
bool FieldValue(const TRfDataCollector& c, int i, const TSondelSample& s, TExportField field, bool metric,
                double& value) {
  switch (field) {
    case efTemperature:
      return ExportReading(c, i, TExportQuantity::eqTemperature, value, metric);
    case efHumidity:
      return ExportReading(c, i, TExportQuantity::eqHumidity, value, metric);
    case efMagnitude:
    case efPhase:
      if (!c.IsValid(i, 0) || s.THData.LEDstate == tmsInvalidData) return false;
      value = field == efMagnitude ? s.CSData.magnitude : s.CSData.phase;
      return true;
  }
  return false;
}

// The unit behind a column title, so a sheet never holds numbers of an
// unnamed unit; magnitude and phase are the receiver's raw figures.
QString UnitSuffix(TExportField field, bool metric) {
  switch (field) {
    case efTemperature:
      return QStringLiteral(" (") + QuantityUnit(TExportQuantity::eqTemperature, metric) + QLatin1Char(')');
    case efHumidity:
      return QStringLiteral(" (") + QuantityUnit(TExportQuantity::eqHumidity, metric) + QLatin1Char(')');
    case efMagnitude:
    case efPhase:
      break;
  }
  return QString();
}
}  // namespace

TRFDataExport::TRFDataExport()
    : ExcelLink(std::make_unique<TRfExcelSession>()), Collector(std::make_unique<TRfDataCollector>()) {}

TRFDataExport::~TRFDataExport() = default;

bool TRFDataExport::ExportToTemplate(const QString& templateFile, TRfProgress* progress, QString* refusal) {
  TemplateFile = templateFile;
  if (!IsOpened) {
    IsOpened = true;
    ExcelLink->OpenWorkbook(templateFile);
    auto refuse = [refusal](const char* text) {
      if (refusal)
        *refusal = QString::fromLatin1(text);
      else
        gNotifier()->ShowMessage(QString::fromLatin1(text), TMsgIcon::Error, kTemplateHelpContext);
      return false;
    };
    if (ExportTemperature && !ExcelLink->SheetExists(kTemperatureSheet))
      return refuse("Selected template is not prepared to receive temperature data.");
    if (ExportHumidity && !ExcelLink->SheetExists(kHumiditySheet))
      return refuse("Selected template is not prepared to receive relative humidity data.");
    if (ExportConductivity && (!ExcelLink->SheetExists(kTemperatureSheet) || !ExcelLink->SheetExists(kMagnitudeSheet) ||
                               !ExcelLink->SheetExists(kPhaseSheet)))
      return refuse("Selected template is not prepared to receive conductivity data.");
  }
  ExportRows(progress);
  return true;
}

void TRFDataExport::SelectSheets() {
  fSheets.clear();
  if (ExportTemperature || ExportConductivity) fSheets.push_back({kTemperatureSheet, efTemperature, {}});
  if (ExportHumidity) fSheets.push_back({kHumiditySheet, efHumidity, {}});
  if (ExportConductivity) {
    fSheets.push_back({kMagnitudeSheet, efMagnitude, {}});
    fSheets.push_back({kPhaseSheet, efPhase, {}});
  }
}

void TRFDataExport::ExportRows(TRfProgress* progress) {
  const int n = Collector->Collection()->SerialList().Count();
  fMetric = ExportMetric();
  SelectSheets();
  for (auto& sheet : fSheets) sheet.values = QVariantList(n);
  fTitles = QStringList(n);
  fProgress = progress;
  fProgressPosition = 0;
  if (progress) {
    const int lists = Collector->Collection()->Count();
    progress->SetCaption(QStringLiteral("Exporting Data to Excel sheet..."));
    progress->SetPosition(0);
    progress->SetMax(Collector->Interval() > 0 ? lists / Collector->Interval() : lists);
  }
  ExcelLink->NewRow();
  if (Collector->First()) {
    do {
      WriteSlotRow(*Collector->CurrentList());
    } while (Collector->Next());
  }
  const int row = ExcelLink->CurrentRow;
  ExcelLink->CurrentRow = 1;
  ExcelLink->CurrentColumn = QStringLiteral("A");
  for (const auto& sheet : fSheets) ExcelLink->WriteCell(QStringLiteral("Time"), sheet.name);
  for (int p = 0; p < n; ++p) {
    ExcelLink->NextColumn();
    if (fTitles[p].isEmpty()) fTitles[p] = QStringLiteral("Unassigned");
    for (const auto& sheet : fSheets) ExcelLink->WriteCell(fTitles[p] + UnitSuffix(sheet.field, fMetric), sheet.name);
  }
  ExcelLink->CurrentRow = row;
  ExcelLink->CurrentColumn = QStringLiteral("A");
  ExcelLink->SetVisible(true);
  if (progress) progress->SetCaption(QStringLiteral("Export completed."));
  fProgress = nullptr;
}

// A transmitter keeps one column for the whole export: the position of its
// serial among all serials seen (the order of every slot's list). Placing
// samples by their position within each slot instead would move readings
// under another transmitter's title whenever a slot lacks a transmitter.
int TRFDataExport::ColumnOf(const TSondelSample& sample, int position) const {
  const int index = Collector->Collection()->SerialList().IndexOfSerial(sample.THData.serialNumber);
  return index >= 0 ? index : position;
}

void TRFDataExport::WriteSlotRow(const TSondelSampleList& slot) {
  if (!ExcelLink->IsAttached) return;
  // A date-time cell (shown as "yyyy-mmm-dd hh:mm"), so the sheet sorts and charts by time.
  const QDateTime stamp = QDateTimeFromDayNumber(slot.ListTime);
  for (const auto& sheet : fSheets) ExcelLink->WriteCell(stamp, sheet.name);
  ExcelLink->NextColumn();
  for (auto& sheet : fSheets)
    for (auto& v : sheet.values) v = QString();
  for (int k = 0; k < slot.Count(); ++k) {
    const TSondelSample* sample = slot.GetSample(k);
    if (!sample || sample->THData.serialNumber == 0) continue;
    const int col = ColumnOf(*sample, k);
    if (col < 0 || col >= fTitles.size()) continue;
    if (fTitles[col].isEmpty()) {
      const QString name = FromAnsi(sample->THData.NameBytes());
      if (!name.isEmpty())
        fTitles[col] = name;
      else if (gBiz->HasReading(sample->THData.LEDstate))
        fTitles[col] = QStringLiteral("Tx ") + QString::number(sample->THData.serialNumber);
    }
    for (auto& sheet : fSheets) {
      double value = 0;
      if (FieldValue(*Collector, k, *sample, sheet.field, fMetric, value)) sheet.values[col] = value;
    }
  }
  if (fProgress) fProgress->SetPosition(++fProgressPosition);
  const int columns = int(fTitles.size());
  for (const auto& sheet : fSheets) ExcelLink->WriteRow(columns, sheet.values, sheet.name);
  ExcelLink->NewRow();
}

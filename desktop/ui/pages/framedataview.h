#pragma once
// "Data Selector": receiver, day or range of days on a calendar that marks the
// days with data, kinds of data and sampling interval; then the chart (mode 1),
// the spreadsheet export (mode 2) or a CSV file (mode 3).
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "desktop/ui/framebase.h"
#include "platform/daynumber.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QWidget;
class TDataAvailCalendar;
class TNVProgressBar;
class TframeChartView;
class TProgressMirror;
class TWorkProgress;

class TfrmDataView : public TframeBase {
  Q_OBJECT
 public:
  explicit TfrmDataView(QWidget* owner = nullptr);

  QString GetCaption() override;
  void Initialize() override;
  void Finalize() override;
  bool Activate() override;
  void Refresh(bool full) override;

  Q_INVOKABLE void SetMode(int mode);
  int Mode() const { return fMode; }
  bool Remote = false;
  QStringList RemoteFiles;
  int IntervalMinutes = 0;
  int StartHour = 0, StartMinute = 0, EndHour = 23, EndMinute = 59;

  // Day availability, the receivers of the selected day, the texts and the button.
  bool DataAvailable(int year, int day) const;
  void FillReceivers();
  // After "<" or ">": the date fields and receivers follow the calendar's new day.
  void MonthStepped();
  void UpdateExplanation();
  void UpdateViewButton();
  // The data files of the selection, as the collector is to find them.
  QStringList SelectedFiles() const;
  QString SelectedReceiver() const;
  void ViewDataClick();
  // "View Data" is reading its files (the button cancels meanwhile).
  bool ChartLoading() const;
  // A CSV export is running (the button cancels it meanwhile).
  bool Exporting() const { return fCsvProgress != nullptr; }

  // "*" any text, "?" one character, other characters exactly.
  static bool WildcardMatch(const QString& pattern, const QString& text);
  // Where mode 3 writes; a save dialog unless a test sets it.
  static std::function<QString(QWidget* parent, const QString& suggested)> SaveFileNameHook;

  QGroupBox* gbDataSelection;
  QCheckBox* chkbxTemperature;
  QCheckBox* chkbxRH;
  QCheckBox* chkbxSystem;
  QCheckBox* chkbxConductivity;
  QComboBox* cbCsvSeparator;     // CSV mode only
  QCheckBox* chkbxDecimalComma;  // CSV mode only
  QLabel* lblMonthYear;
  QPushButton* btnLastMonth;
  QPushButton* btnNextMonth;
  TDataAvailCalendar* daCal;
  QListWidget* lbReceivers;
  QDateEdit* ceDateFrom;
  QDateEdit* ceDateTo;
  QComboBox* cbSampleInterval;
  QWidget* pnlIntervalOffsetStart;
  QSpinBox* eseStartHours;
  QSpinBox* eseStartMinutes;
  QWidget* pnlIntervalOffsetEnd;
  QSpinBox* eseEndHours;
  QSpinBox* eseEndMinutes;
  QLabel* lblDataRangeExplanation;
  QPushButton* btnViewData;
  TNVProgressBar* pbProgress;

 private:
  void ShowChart(const QStringList& files, const QString& receiver);
  void ShowSpreadsheetExport(const QStringList& files);
  void ExportToCsv(const QStringList& files);
  void DateFromChanged();
  void DateToChanged();
  void ApplyDateOrder(bool fromChanged);
  void DateRangeChanged(TDateTime changed);
  void IntervalChanged();
  TDateTime SelectedDate() const;
  TDateTime FromDate() const;
  TDateTime ToDate() const;
  void SetEditDate(QDateEdit* edit, TDateTime date);

  int fMode = 0;
  bool fSettingDates = false;
  QPointer<TframeChartView> fLoadingChart;      // while its files are read
  std::shared_ptr<TWorkProgress> fCsvProgress;  // while a CSV export runs
  TProgressMirror* fMirror;
};

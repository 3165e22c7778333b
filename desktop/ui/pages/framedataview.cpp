/*
 * Runs the data selector: the user picks data kinds, a day on the availability calendar, a
 * receiver, a date range, and a sampling interval with a time-of-day window. The one button then
 * shows a chart, opens the spreadsheet export page, or writes a CSV file, depending on the mode
 * passed to SetMode (1, 2 or 3). Calendar marks and receiver names come from the local data
 * folder, or, in remote mode, from the service's file list fetched on a full Refresh. The date
 * edits and the calendar follow each other, and fSettingDates keeps the edits' own changes from
 * starting that again. Chart loading and CSV export run on worker threads. Meanwhile fLoadingChart
 * or fCsvProgress is set and the button cancels the work.
 */
#include "desktop/ui/pages/framedataview.h"

#include "desktop/ui/pages/dataavailcalendar.h"
#include "desktop/ui/pages/frameexcelexportview.h"
#include "desktop/ui/pages/framechartview.h"
#include "desktop/ui/pages/qcpchart.h"

#include "common/sondelsettings.h"
#include "desktop/data/datafilename.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfprogress.h"
#include "desktop/reports/csvexport.h"
#include "desktop/service_link/rfservicefetcher.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/frmconfiguration.h"
#include "desktop/ui/messagedlg.h"
#include "nvlib/nvdateutils.h"
#include "desktop/ui/workoutcome.h"
#include "desktop/ui/workprogress.h"
#include "nvlib/widgets/nvprogress.h"
#include "platform/datapath.h"
#include "platform/datetimeformat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <array>

// When set, this hook replaces the save dialog in ExportToCsv and returns the chosen file name, or
// an empty one to stop.
std::function<QString(QWidget*, const QString&)> TfrmDataView::SaveFileNameHook;

namespace {
// Interval captions with their minutes. The first entry, 0, has no time-of-day window; the others
// show the start and end panels.
const QList<QPair<QString, int>> kIntervals = {
    {QStringLiteral("Sample"), 0},      {QStringLiteral("10 minutes"), 10}, {QStringLiteral("30 minutes"), 30},
    {QStringLiteral("60 minutes"), 60}, {QStringLiteral("2 hours"), 120},   {QStringLiteral("4 hours"), 240},
    {QStringLiteral("8 hours"), 480},   {QStringLiteral("12 hours"), 720},  {QStringLiteral("24 hours"), 1440}};

// LastFolderPart cuts the path at its last separator, either kind, and returns FileNamePart of the
// rest. It returns empty when there is no separator, or only one at position 0.
QString LastFolderPart(const QString& path) {
  const int cut = int(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
  if (cut <= 0) return {};
  const QString folder = path.left(cut);
  return FileNamePart(folder);
}
// Wrapping spinners go from the maximum back to 0, so minutes 59 plus one gives 0.
QSpinBox* NewSpin(const char* name, int max, int value, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QLatin1String(name));
  spin->setRange(0, max);
  spin->setValue(value);
  spin->setWrapping(true);
  return spin;
}
}  // namespace

// Matching is case-sensitive: '?' matches any one character and '*' any run. Worked example:
// pattern "a*c" against "abbc". 'a' matches; '*' records star = 1 and mark = 1; 'c' fails on 'b'
// twice, each time retrying one character later; then 'c' matches at t = 3, and p reaches 3, the
// pattern's end.
bool TfrmDataView::WildcardMatch(const QString& pattern, const QString& text) {
  // Iterative match with one backtrack point for the last "*".
  int p = 0, t = 0, star = -1, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
      star = p++;
      mark = t;
    } else if (star >= 0) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
  return p == pattern.size();
}

TfrmDataView::TfrmDataView(QWidget* owner) : TframeBase(owner) {
  fMirror = new TProgressMirror(this);
  gbDataSelection = new QGroupBox(QStringLiteral("Select Data Type:"), this);
  gbDataSelection->setObjectName(QStringLiteral("gbDataSelection"));
  chkbxTemperature = new QCheckBox(QStringLiteral("Temperature"), gbDataSelection);
  chkbxTemperature->setObjectName(QStringLiteral("chkbxTemperature"));
  chkbxTemperature->setChecked(true);
  chkbxRH = new QCheckBox(QStringLiteral("Relative Humidity"), gbDataSelection);
  chkbxRH->setObjectName(QStringLiteral("chkbxRH"));
  chkbxSystem = new QCheckBox(QStringLiteral("System Data"), gbDataSelection);
  chkbxSystem->setObjectName(QStringLiteral("chkbxSystem"));
  chkbxConductivity = new QCheckBox(QStringLiteral("Conductivity"), gbDataSelection);
  chkbxConductivity->setObjectName(QStringLiteral("chkbxConductivity"));
  chkbxConductivity->hide();
  auto* kinds = new QVBoxLayout(gbDataSelection);
  // Ticking any kind box updates the explanation and whether the button may be used.
  for (QCheckBox* box : {chkbxTemperature, chkbxRH, chkbxSystem, chkbxConductivity}) {
    kinds->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] {
      UpdateExplanation();
      UpdateViewButton();
    });
  }
  // CSV mode only: how the file writes fields and numbers, first as this
  // locale's spreadsheets read them.
  TCsvExportOptions csvFormat;
  // The CSV controls start with the separator and decimal mark this locale's spreadsheets read.
  SetCsvFormatForLocale(csvFormat, QLocale());
  cbCsvSeparator = new QComboBox(gbDataSelection);
  cbCsvSeparator->setObjectName(QStringLiteral("cbCsvSeparator"));
  cbCsvSeparator->addItem(QStringLiteral("Comma separated"), QVariant(QChar(QLatin1Char(','))));
  cbCsvSeparator->addItem(QStringLiteral("Semicolon separated"), QVariant(QChar(QLatin1Char(';'))));
  // Index 1 holds the semicolon; any other separator shows the comma entry.
  cbCsvSeparator->setCurrentIndex(csvFormat.Separator == QLatin1Char(';') ? 1 : 0);
  chkbxDecimalComma = new QCheckBox(QStringLiteral("Decimal comma"), gbDataSelection);
  chkbxDecimalComma->setObjectName(QStringLiteral("chkbxDecimalComma"));
  chkbxDecimalComma->setChecked(csvFormat.DecimalComma);
  kinds->addWidget(cbCsvSeparator);
  kinds->addWidget(chkbxDecimalComma);
  // Both CSV controls stay hidden until SetMode(3) shows them.
  cbCsvSeparator->hide();
  chkbxDecimalComma->hide();
  kinds->addStretch(1);

  auto* GroupBox1 = new QGroupBox(QStringLiteral("Data Availability:"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  lblMonthYear = new QLabel(GroupBox1);
  lblMonthYear->setObjectName(QStringLiteral("lblMonthYear"));
  lblMonthYear->setAlignment(Qt::AlignCenter);
  QFont monthFont = lblMonthYear->font();
  monthFont.setPixelSize(16);
  lblMonthYear->setFont(monthFont);
  btnLastMonth = new QPushButton(QStringLiteral("<"), GroupBox1);
  btnLastMonth->setObjectName(QStringLiteral("btnLastMonth"));
  btnLastMonth->setToolTip(QStringLiteral("Prior Month"));
  btnLastMonth->setFixedWidth(24);
  btnNextMonth = new QPushButton(QStringLiteral(">"), GroupBox1);
  btnNextMonth->setObjectName(QStringLiteral("btnNextMonth"));
  btnNextMonth->setToolTip(QStringLiteral("Next Month"));
  btnNextMonth->setFixedWidth(24);
  daCal = new TDataAvailCalendar(GroupBox1);
  daCal->setObjectName(QStringLiteral("daCal"));
  daCal->DateCaption = lblMonthYear;
  daCal->CaptionFormat = dacMonthYear;
  daCal->DataAvailColor = QColor(0, 255, 0);  // lime
  daCal->SelectedDayColor = Qt::gray;
  daCal->SelectDayBorderColor = Qt::red;
  // The calendar asks DataAvailable about each day it marks.
  daCal->OnDataAvailCheck = [this](int year, int day) { return DataAvailable(year, day); };
  auto* calLayout = new QGridLayout(GroupBox1);
  calLayout->addWidget(btnLastMonth, 0, 0);
  calLayout->addWidget(lblMonthYear, 0, 1);
  calLayout->addWidget(btnNextMonth, 0, 2);
  calLayout->addWidget(daCal, 1, 0, 1, 3, Qt::AlignHCenter | Qt::AlignTop);
  calLayout->setRowStretch(2, 1);

  auto* GroupBox2 = new QGroupBox(QStringLiteral("Select the Receiver #:"), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  lbReceivers = new QListWidget(GroupBox2);
  lbReceivers->setObjectName(QStringLiteral("lbReceivers"));
  lbReceivers->setSortingEnabled(true);
  auto* rcvLayout = new QVBoxLayout(GroupBox2);
  rcvLayout->addWidget(lbReceivers);

  auto* gbDateRange = new QGroupBox(QStringLiteral("Date Range:"), this);
  gbDateRange->setObjectName(QStringLiteral("gbDateRange"));
  const auto newDateEdit = [gbDateRange](const char* name) {
    auto* edit = new QDateEdit(gbDateRange);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    edit->setCalendarPopup(true);
    return edit;
  };
  ceDateFrom = newDateEdit("ceDateFrom");
  ceDateTo = newDateEdit("ceDateTo");
  cbSampleInterval = new QComboBox(gbDateRange);
  cbSampleInterval->setObjectName(QStringLiteral("cbSampleInterval"));
  for (const auto& entry : kIntervals) cbSampleInterval->addItem(entry.first, entry.second);
  // "starting at: hh : mm" and "ending at: hh : mm", shown for intervals other than "Sample".
  auto newOffsetPanel = [gbDateRange](const QByteArray& part, const QString& caption, QSpinBox*& hours,
                                      QSpinBox*& minutes, int hoursValue, int minutesValue) {
    auto* panel = new QWidget(gbDateRange);
    panel->setObjectName(QString::fromLatin1("pnlIntervalOffset" + part));
    hours = NewSpin(("ese" + part + "Hours").constData(), 23, hoursValue, panel);
    minutes = NewSpin(("ese" + part + "Minutes").constData(), 59, minutesValue, panel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, panel));
    layout->addWidget(hours);
    layout->addWidget(new QLabel(QStringLiteral(":"), panel));
    layout->addWidget(minutes);
    layout->addStretch(1);
    return panel;
  };
  // The window starts at 00:00 and ends at 23:59, the whole day.
  pnlIntervalOffsetStart =
      newOffsetPanel("Start", QStringLiteral("starting at:"), eseStartHours, eseStartMinutes, 0, 0);
  pnlIntervalOffsetEnd = newOffsetPanel("End", QStringLiteral("ending at:"), eseEndHours, eseEndMinutes, 23, 59);
  pnlIntervalOffsetStart->hide();
  pnlIntervalOffsetEnd->hide();
  auto* rangeLayout = new QGridLayout(gbDateRange);
  rangeLayout->addWidget(new QLabel(QStringLiteral("Plot/Export from:"), gbDateRange), 0, 0);
  rangeLayout->addWidget(ceDateFrom, 0, 1);
  rangeLayout->addWidget(new QLabel(QStringLiteral("to:"), gbDateRange), 0, 2);
  rangeLayout->addWidget(ceDateTo, 0, 3);
  rangeLayout->addWidget(new QLabel(QStringLiteral("every:"), gbDateRange), 1, 0);
  rangeLayout->addWidget(cbSampleInterval, 1, 1);
  rangeLayout->addWidget(pnlIntervalOffsetStart, 2, 0, 1, 2);
  rangeLayout->addWidget(pnlIntervalOffsetEnd, 2, 2, 1, 2);
  rangeLayout->setColumnStretch(4, 1);

  lblDataRangeExplanation = new QLabel(this);
  lblDataRangeExplanation->setObjectName(QStringLiteral("lblDataRangeExplanation"));
  lblDataRangeExplanation->setWordWrap(true);
  btnViewData = new QPushButton(QStringLiteral("View Data"), this);
  btnViewData->setObjectName(QStringLiteral("btnViewData"));
  btnViewData->setEnabled(false);
  pbProgress = new TNVProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->SetCaption(QStringLiteral("Ready..."));
  pbProgress->hide();

  auto* top = new QHBoxLayout;
  top->addWidget(gbDataSelection);
  top->addWidget(GroupBox1);
  top->addWidget(GroupBox2, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(btnViewData);
  buttonRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(gbDateRange);
  layout->addWidget(lblDataRangeExplanation);
  layout->addLayout(buttonRow);
  layout->addWidget(pbProgress);
  layout->addStretch(1);

  // Choosing a day refills the receivers, which also sets both date edits to that day.
  connect(daCal, &TDataAvailCalendar::DaySelected, this, [this] {
    FillReceivers();
    UpdateExplanation();
    UpdateViewButton();
  });
  // The date fields, the receivers and the file names follow the day the month buttons move to.
  connect(btnLastMonth, &QPushButton::clicked, this, [this] {
    daCal->PriorMonth();
    MonthStepped();
  });
  connect(btnNextMonth, &QPushButton::clicked, this, [this] {
    daCal->NextMonth();
    MonthStepped();
  });
  // The selection, not the current row: a mouse press makes the row current before it selects it.
  connect(lbReceivers, &QListWidget::itemSelectionChanged, this, [this] {
    UpdateExplanation();
    UpdateViewButton();
  });
  // The dateChanged slots keep the range valid while the user types or steps; once editing
  // finishes, ApplyDateOrder puts the order right again.
  connect(ceDateFrom, &QDateEdit::dateChanged, this, &TfrmDataView::DateFromChanged);
  connect(ceDateTo, &QDateEdit::dateChanged, this, &TfrmDataView::DateToChanged);
  connect(ceDateFrom, &QDateEdit::editingFinished, this, [this] {
    ApplyDateOrder(true);
    UpdateExplanation();
  });
  connect(ceDateTo, &QDateEdit::editingFinished, this, [this] {
    ApplyDateOrder(false);
    UpdateExplanation();
  });
  // A new interval shows or hides the window panels, and the spinners' changes reword the
  // explanation.
  connect(cbSampleInterval, &QComboBox::currentIndexChanged, this, &TfrmDataView::IntervalChanged);
  for (QSpinBox* spin : {eseStartHours, eseStartMinutes, eseEndHours, eseEndMinutes})
    connect(spin, &QSpinBox::valueChanged, this, &TfrmDataView::UpdateExplanation);
  connect(btnViewData, &QPushButton::clicked, this, &TfrmDataView::ViewDataClick);
}

QString TfrmDataView::GetCaption() { return QStringLiteral("Data Selector"); }

void TfrmDataView::Initialize() {
  TframeBase::Initialize();
  RemoteFiles.clear();
  const TDateTime today = Date();
  daCal->SetSelectedYear(YearOfDate(today));
  // The calendar is set to yesterday's day number, since today is never offered as having data.
  daCal->SetSelectedJulian(DayOfYear(today) - 1);  // 0 on 1 January is refused
  btnViewData->setEnabled(false);
  pbProgress->hide();
  pbProgress->SetPosition(0);
  FillReceivers();
  // A full refresh reads the remote file list and refills the receivers for the day just set.
  Refresh(true);
  // IntervalChanged is called directly, because setCurrentIndex(0) emits nothing when the index is
  // already 0.
  cbSampleInterval->setCurrentIndex(0);
  IntervalChanged();
}

void TfrmDataView::Finalize() {
  RemoteFiles.clear();
  TframeBase::Finalize();
}

bool TfrmDataView::Activate() {
  pbProgress->SetPosition(0);
  pbProgress->SetCaption(QStringLiteral("Ready..."));  // not the last file read
  // The calendar range is redrawn from the date edits, as they now stand.
  daCal->ClearRange();
  daCal->SelectRange(ToDate(), FromDate());
  UpdateExplanation();
  UpdateViewButton();
  return TframeBase::Activate();
}

void TfrmDataView::Refresh(bool full) {
  TframeBase::Refresh(full);
  if (!full) return;
  RemoteFiles.clear();
  // With a session data path set, the page reads local files only. Otherwise Remote is whatever
  // GetFileList returns, and RemoteFiles holds the list.
  if (!gSondelSettings->SessionDataPath().isEmpty())
    Remote = false;
  else
    Remote = gTcpClient->GetFileList(RemoteFiles);
  // The calendar forgets which days it marked, so it asks DataAvailable again with the new list.
  daCal->ForgetDataDays();
  FillReceivers();
}

// SetMode: mode 1 shows charts and mode 2 opens the spreadsheet page, both with the button "View
// Data" or "Export Data". Mode 3 writes CSV and shows the CSV controls. Other values only hide the
// CSV controls.
void TfrmDataView::SetMode(int mode) {
  fMode = mode;
  cbCsvSeparator->setVisible(mode == 3);
  chkbxDecimalComma->setVisible(mode == 3);
  if (mode == 1) {
    btnViewData->setText(QStringLiteral("View Data"));
    pbProgress->show();
  } else if (mode == 2 || mode == 3) {
    btnViewData->setText(QStringLiteral("Export Data"));
    pbProgress->hide();
  }
}

bool TfrmDataView::DataAvailable(int year, int day) const {
  const TDateTime today = Date();
  // Today is never marked as available.
  if (year == YearOfDate(today) && day == DayOfYear(today)) return false;
  // A "*" receiver in the name pattern makes one pattern cover every receiver's file for that day.
  const QString pattern =
      gSondelSettings->GetFilenameFromJulian(year, day, gSondelSettings->DataPath(), QStringLiteral("*"));
  if (Remote) {
    const QString name = FileNamePart(pattern);
    // Remote entries may start with a folder; the "*\" form matches those as well as bare names.
    const QString inFolder = QStringLiteral("*\\") + name;
    for (const QString& entry : RemoteFiles)
      if (WildcardMatch(name, entry) || WildcardMatch(inFolder, entry)) return true;
    return false;
  }
  const QFileInfo info(pattern);
  // Locally, the pattern's file part is used as a name filter in its folder, and any match counts.
  return !QDir(info.path()).entryList({info.fileName()}, QDir::Files).isEmpty();
}

void TfrmDataView::FillReceivers() {
  const QString pattern = gSondelSettings->GetFilenameFromJulian(daCal->SelectedYear(), daCal->SelectedJulian(),
                                                                 gSondelSettings->DataPath(), QStringLiteral("*"));
  const QString name = FileNamePart(pattern);
  QStringList names;
  if (Remote) {
    const QString inFolder = QStringLiteral("*\\") + name;
    for (const QString& entry : RemoteFiles)
      if (WildcardMatch(name, entry) || WildcardMatch(inFolder, entry)) names << FileNamePart(entry);
  } else {
    const QFileInfo info(pattern);
    names = QDir(info.path()).entryList({info.fileName()}, QDir::Files);
  }
  // The blocker stops the clear and refill from emitting selection changes; the explanation and
  // button are updated at the end instead.
  const QSignalBlocker block(lbReceivers);
  lbReceivers->clear();
  QStringList receivers;
  for (const QString& file : names) {
    // Each receiver is listed once, however many of its files match; the list widget sorts them.
    const QString receiver = ReceiverFromFileName(file);
    if (!receiver.isEmpty() && !receivers.contains(receiver)) receivers << receiver;
  }
  lbReceivers->addItems(receivers);
  const TDateTime day = SelectedDate();
  SetEditDate(ceDateFrom, day);
  SetEditDate(ceDateTo, day);
  // From and To are both the chosen day here, so no range is drawn.
  daCal->SelectRange(ToDate(), FromDate());  // one day: no range
  // A sole receiver is made current at once, so the button can be used without a click.
  if (lbReceivers->count() == 1) lbReceivers->setCurrentRow(0);
  UpdateExplanation();
  UpdateViewButton();
}

void TfrmDataView::MonthStepped() {
  // Today and later hold no finished day: the edits would refuse them anyway.
  const TDateTime yesterday = Date() - 1;
  // Moving the month onto today or a later day puts the selection back to yesterday.
  if (SelectedDate() > yesterday) {
    daCal->SetSelectedYear(YearOfDate(yesterday));
    daCal->SetSelectedJulian(DayOfYear(yesterday));
  }
  FillReceivers();
}

TDateTime TfrmDataView::SelectedDate() const {
  // The calendar's day number counts from 1, so day 1 is 1 January of the selected year.
  return EncodeDate(daCal->SelectedYear(), 1, 1) + (daCal->SelectedJulian() - 1);
}

TDateTime TfrmDataView::FromDate() const { return DayNumberFromQDateTime(ceDateFrom->date().startOfDay()); }
TDateTime TfrmDataView::ToDate() const { return DayNumberFromQDateTime(ceDateTo->date().startOfDay()); }

// The earlier flag value is restored, not cleared, so nested calls keep it set until the outermost
// one returns.
void TfrmDataView::SetEditDate(QDateEdit* edit, TDateTime date) {
  const bool setting = fSettingDates;
  fSettingDates = true;
  edit->setDate(QDateTimeFromDayNumber(date).date());
  fSettingDates = setting;
}

QString TfrmDataView::SelectedReceiver() const {
  const QListWidgetItem* item = lbReceivers->currentItem();
  // A row counts only when it is both current and selected; current alone gives an empty name.
  return item && item->isSelected() ? item->text() : QString();
}

void TfrmDataView::UpdateExplanation() {
  QString text = QStringLiteral("Selected data for ");
  const QString format = QStringLiteral("dd-mmm-yyyy");
  // Without a calendar range the text names the one selected day; with a range it names the edits'
  // From and To.
  if (daCal->SelectedDays.isEmpty())
    text += FormatDateTime(format, SelectedDate());
  else
    text += FormatDateTime(format, FromDate()) + QStringLiteral(" thru ") + FormatDateTime(format, ToDate());
  const QString receiver = SelectedReceiver();
  if (!receiver.isEmpty())
    text += (Remote ? QStringLiteral(" from remote receiver ") : QStringLiteral(" from receiver ")) + receiver;
  if (cbSampleInterval->currentIndex() > 0) {
    // "%2.2d" pads to two digits: 7 and 5 give "07:05".
    const auto time = [](int h, int m) { return QString::asprintf("%2.2d:%2.2d", h, m); };
    text += QStringLiteral(" sampling every ") + cbSampleInterval->currentText() + QStringLiteral(" starting at ") +
            time(eseStartHours->value(), eseStartMinutes->value()) + QStringLiteral(" ending at ") +
            time(eseEndHours->value(), eseEndMinutes->value());
  }
  QStringList kinds;
  if (chkbxTemperature->isChecked()) kinds << QStringLiteral("temperature");
  if (chkbxRH->isChecked()) kinds << QStringLiteral("relative humidity");
  if (chkbxSystem->isChecked()) kinds << QStringLiteral("system");
  // Only the first three kinds are named; conductivity never appears in the text.
  if (!kinds.isEmpty()) text += QStringLiteral(" for ") + kinds.join(QLatin1Char(','));
  lblDataRangeExplanation->setText(text);
}

void TfrmDataView::UpdateViewButton() {
  if (fLoadingChart || fCsvProgress) return;  // the button cancels the work meanwhile
  const bool kind = chkbxTemperature->isChecked() || chkbxRH->isChecked() || chkbxSystem->isChecked() ||
                    chkbxConductivity->isChecked();
  // The button needs at least one kind ticked and a selected receiver; the progress bar is shown
  // or hidden with it.
  const bool enabled = kind && !SelectedReceiver().isEmpty();
  btnViewData->setEnabled(enabled);
  pbProgress->setVisible(enabled);
}

void TfrmDataView::IntervalChanged() {
  IntervalMinutes = cbSampleInterval->currentData().toInt();
  const bool offsets = cbSampleInterval->currentIndex() > 0;
  pnlIntervalOffsetStart->setVisible(offsets);
  pnlIntervalOffsetEnd->setVisible(offsets);
  UpdateExplanation();
}

void TfrmDataView::DateFromChanged() {
  if (fSettingDates) return;
  const TDateTime yesterday = Date() - 1;
  // From cannot pass yesterday, and To follows it up. With yesterday 10 May, a From of 12 May
  // becomes 10 May, and a To of 8 May is raised to 10 May.
  if (FromDate() >= yesterday + 1) SetEditDate(ceDateFrom, yesterday);
  if (ToDate() < FromDate()) SetEditDate(ceDateTo, FromDate());
  // The calendar jumps to the edited date and redraws the range.
  DateRangeChanged(FromDate());
}

void TfrmDataView::DateToChanged() {
  if (fSettingDates) return;
  const TDateTime yesterday = Date() - 1;
  if (ToDate() >= yesterday + 1) SetEditDate(ceDateTo, yesterday);
  // To cannot pass yesterday, and From follows it down when it would lie after To.
  if (FromDate() > ToDate()) SetEditDate(ceDateFrom, ToDate());
  DateRangeChanged(ToDate());
}

void TfrmDataView::ApplyDateOrder(bool fromChanged) {
  if (fromChanged && ToDate() < FromDate()) SetEditDate(ceDateTo, FromDate());
  if (!fromChanged && FromDate() > ToDate()) SetEditDate(ceDateFrom, ToDate());
}

void TfrmDataView::DateRangeChanged(TDateTime changed) {
  // The calendar shows the range, then selects the day that was edited.
  daCal->SelectRange(ToDate(), FromDate());
  daCal->SetSelectedYear(YearOfDate(changed));
  daCal->SetSelectedJulian(DayOfYear(changed));
  UpdateExplanation();
}

// SelectedDays entries are "year=day": "2026=45" gives (2026, 45). With no entries the selected
// day is used alone. The result is sorted, and remote names keep only their last folder ahead of
// the file name.
QStringList TfrmDataView::SelectedFiles() const {
  QStringList files;
  const QString receiver = SelectedReceiver();
  if (receiver.isEmpty()) return files;
  QList<QPair<int, int>> days;
  for (const QString& entry : daCal->SelectedDays) {
    const int eq = int(entry.indexOf(QLatin1Char('=')));
    days.append({entry.left(eq).toInt(), entry.mid(eq + 1).toInt()});
  }
  if (days.isEmpty()) days.append({daCal->SelectedYear(), daCal->SelectedJulian()});
  for (const auto& day : days) {
    const QString name =
        gSondelSettings->GetFilenameFromJulian(day.first, day.second, gSondelSettings->DataPath(), receiver);
    // In remote mode a name becomes "folder\file", for example "2026-12\" plus the file name,
    // which is the form the service's list uses.
    files << (Remote ? LastFolderPart(name) + QLatin1Char('\\') + FileNamePart(name) : name);
  }
  files.sort();
  return files;
}

bool TfrmDataView::ChartLoading() const { return !fLoadingChart.isNull(); }

void TfrmDataView::ViewDataClick() {
  // While a chart loads or a CSV export runs, the same button asks that work to stop.
  if (fLoadingChart) {
    fLoadingChart->CancelLoad();
    return;
  }
  if (fCsvProgress) {
    fCsvProgress->Cancel();
    return;
  }
  // The progress bar is shown for the chart and CSV modes, the two that report progress here.
  pbProgress->setVisible(fMode == 1 || fMode == 3);
  const QStringList files = SelectedFiles();
  // The window times are taken from the spinners at the click and used by all three modes.
  StartHour = eseStartHours->value();
  StartMinute = eseStartMinutes->value();
  EndHour = eseEndHours->value();
  EndMinute = eseEndMinutes->value();
  // Reading errors end the action with their message; the page stays usable.
  try {
    if (fMode == 1)
      ShowChart(files, SelectedReceiver());
    else if (fMode == 2)
      ShowSpreadsheetExport(files);
    else if (fMode == 3)
      ExportToCsv(files);
  } catch (const ERfError& e) {
    MessageDlg(e.Message(), mtError, QMessageBox::Ok);
  }
}

void TfrmDataView::ShowChart(const QStringList& files, const QString& receiver) {
  TfrmConfiguration* window = Desktop();
  // Without a window the page makes a chart page of its own under its parent widget and
  // initializes it itself.
  TframeChartView* chart =
      window ? window->ShowFrame<TframeChartView>(10, QString(), false) : new TframeChartView(parentWidget());
  if (!chart) return;
  if (!window) chart->Initialize();
  chart->Files = files;
  chart->SetViewDate(SelectedDate());
  chart->ReceiverName = receiver;
  chart->Year = daCal->SelectedYear();
  chart->Julian = daCal->SelectedJulian();
  chart->Progress = pbProgress;
  chart->ShowTemperature = chkbxTemperature->isChecked();
  chart->ShowHumidity = chkbxRH->isChecked();
  chart->ShowSystem = chkbxSystem->isChecked();
  // The window's intervals other than "Sample" start and end at the chosen times.
  const bool offsets = IntervalMinutes > 0;
  chart->StartHour = offsets ? StartHour : 0;
  chart->StartMinute = offsets ? StartMinute : 0;
  chart->EndHour = offsets ? EndHour : 0;
  chart->EndMinute = offsets ? EndMinute : 0;
  chart->Interval = IntervalMinutes;
  // The files are read on a worker thread; the button cancels meanwhile.
  fLoadingChart = chart;
  btnViewData->setText(QStringLiteral("Cancel"));
  btnViewData->setEnabled(true);
  connect(
      chart, &TframeChartView::Loaded, this,
      [this, chart, window](int shown, bool cancelled, const QString& error) {
        fLoadingChart = nullptr;
        SetMode(fMode);  // the button's own caption again
        // A dropped chart page is taken out of the window's cache, finalized and deleted once
        // control returns to the event loop.
        const auto drop = [&] {
          pbProgress->SetCaption(QString());
          pbProgress->SetPosition(0);
          UpdateViewButton();
          if (window) window->RemoveFromCache(chart);
          chart->Finalize();
          chart->deleteLater();
        };
        if (cancelled || !error.isEmpty()) {
          drop();
          if (!error.isEmpty()) MessageDlg(error, mtError, QMessageBox::Ok);
          return;
        }
        // The no-data message appears only when the count is 0 and the chart also shows no series.
        if (shown == 0 && chart->Chart()->Shown().isEmpty()) {
          MessageDlg(QStringLiteral("No valid data in selected archive."), mtInformation, QMessageBox::Ok);
          drop();
          return;
        }
        UpdateViewButton();
        // A successful load puts the chart page on show with its caption in the window.
        if (window) {
          window->SetCaptionText(chart->GetCaption());
          chart->show();
          chart->Activate();
          window->FlipToPage(chart);
        } else {
          chart->show();
        }
      },
      Qt::SingleShotConnection);
  // The load starts only after the connection: with no files, StartLoad emits Loaded before it
  // returns.
  chart->StartLoad();
}

void TfrmDataView::ShowSpreadsheetExport(const QStringList& files) {
  TfrmConfiguration* window = Desktop();
  // The spreadsheet page needs the window; without one nothing happens.
  if (!window) return;
  auto* page = window->ShowFrame<TframeExcelExportView>(9, QStringLiteral("1"), true);
  if (!page) return;
  page->Files = files;
  page->ViewDate = SelectedDate();
  page->StartHour = StartHour;
  page->StartMinute = StartMinute;
  page->EndHour = EndHour;
  page->EndMinute = EndMinute;
  page->Interval = IntervalMinutes;
  page->ExportTemperature = chkbxTemperature->isChecked();
  page->ExportHumidity = chkbxRH->isChecked();
  page->ExportSystem = chkbxSystem->isChecked();
  window->FlipToPage(page);
}

namespace {
struct TCsvOutcome : TWorkOutcome {
  bool Ok = false;
};

// Reads the files and writes the CSV file on a worker thread.
TCsvOutcome RunCsvExport(const QStringList& files, const TCsvExportOptions& options, const QString& fileName,
                         int interval, std::array<int, 4> window, std::shared_ptr<TRfTCPClientConnection> client,
                         TWorkProgress* progress) {
  TCsvOutcome outcome;
  // Cancelled, the file is written whole or not at all.
  RunWork(outcome, [&] {
    TRfDataCollector collector;
    TRfServiceFetcher fetcher(client.get());
    collector.SetFetcher(&fetcher);
    collector.SetProgress(progress);
    collector.ReadFiles(files);
    collector.SetInterval(interval);
    if (interval > 0) collector.SetWindowTimes(window[0], window[1], window[2], window[3]);
    // ExportCsv's result decides Ok, and a failure's message goes into the outcome's Error.
    outcome.Ok = ExportCsv(collector, options, fileName, &outcome.Error, progress);
    collector.SetProgress(nullptr);
  });
  return outcome;
}
}  // namespace

void TfrmDataView::ExportToCsv(const QStringList& files) {
  // Nothing happens without files, or while an export already runs.
  if (files.isEmpty() || fCsvProgress) return;
  // Without a documents folder the dialog would open in the working folder.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  // The suggested name joins the receiver and the From date in the chosen folder.
  const QString suggested =
      QDir(folder).filePath(QStringLiteral("Sondel %1 %2.csv")
                                .arg(SelectedReceiver(), FormatDateTime(QStringLiteral("yyyy-mm-dd"), FromDate())));
  const QString fileName = SaveFileNameHook
                               ? SaveFileNameHook(this, suggested)
                               : QFileDialog::getSaveFileName(this, QStringLiteral("Export To CSV"), suggested,
                                                              QStringLiteral("CSV files (*.csv);;All files (*)"));
  if (fileName.isEmpty()) return;
  pbProgress->show();
  TCsvExportOptions options;
  options.Temperature = chkbxTemperature->isChecked();
  options.Humidity = chkbxRH->isChecked();
  options.Separator = cbCsvSeparator->currentData().toChar();
  options.DecimalComma = chkbxDecimalComma->isChecked();
  // A decimal comma in comma-separated fields would have every number quoted.
  if (options.DecimalComma && options.Separator == QLatin1Char(',')) options.Separator = QLatin1Char(';');
  // Each export has its own client, set up here on the GUI thread from the shared client's
  // settings.
  auto client = std::make_shared<TRfTCPClientConnection>();
  client->SetServer(gTcpClient->GetServiceIP(), gTcpClient->GetSystemPort());
  client->SetDownloadFolder(gTcpClient->DownloadFolder());
  fCsvProgress = std::make_shared<TWorkProgress>();
  fMirror->Start(fCsvProgress, pbProgress);
  btnViewData->setText(QStringLiteral("Cancel"));
  btnViewData->setEnabled(true);
  // The watcher belongs to the page and deletes itself once the export's end has been handled.
  auto* watcher = new QFutureWatcher<TCsvOutcome>(this);
  connect(watcher, &QFutureWatcher<TCsvOutcome>::finished, this, [this, watcher, fileName] {
    watcher->deleteLater();
    fMirror->Stop();
    fCsvProgress.reset();
    SetMode(fMode);
    UpdateViewButton();
    // The result is read after deleteLater; the watcher lives until control returns to the event
    // loop.
    const TCsvOutcome outcome = watcher->result();
    // A cancelled export only says so in the progress caption; no dialog is shown.
    if (outcome.Cancelled) {
      pbProgress->SetCaption(QStringLiteral("Export cancelled."));
      return;
    }
    if (!outcome.Ok) {
      pbProgress->SetCaption(QStringLiteral("Export failed."));
      MessageDlg(outcome.Error, mtError, QMessageBox::Ok);
      return;
    }
    pbProgress->SetCaption(QStringLiteral("Export completed: ") + QDir::toNativeSeparators(fileName));
    SetStatusText(1, QStringLiteral("Data Exported"));
  });
  // The worker keeps the progress alive: the page may go before the export ends.
  watcher->setFuture(QtConcurrent::run([files, options, fileName, interval = IntervalMinutes,
                                        window = std::array<int, 4>{StartHour, StartMinute, EndHour, EndMinute}, client,
                                        progress = fCsvProgress] {
    // Everything the worker needs is copied into the lambda. The window array is start hour, start
    // minute, end hour, end minute, the order SetWindowTimes takes.
    return RunCsvExport(files, options, fileName, interval, window, client, progress.get());
  }));
}

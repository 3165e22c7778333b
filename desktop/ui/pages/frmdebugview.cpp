/*
 * A debug page for the data collector. The user picks a month folder under the data path, then a
 * file in it. The file is read on a worker thread into a TRfDataCollector while its progress is
 * mirrored to a bar. The page then walks the file's slots one by one, showing each slot's samples,
 * verdict lights and per-transmitter statistics. The collector only steps forward, so fPosition
 * counts steps from the first slot and every backward move replays the walk. Transmitters selected
 * in the list form a bracketed serial filter, which limits the samples shown and enables the valid
 * and invalid searches.
 */
#include "desktop/ui/pages/frmdebugview.h"

#include "desktop/ui/workoutcome.h"
#include "desktop/ui/workprogress.h"

#include "common/sondelsettings.h"
#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfprogress.h"
#include "desktop/ui/messagedlg.h"
#include "nvlib/widgets/nvprogress.h"
#include "platform/ansi.h"
#include "platform/datetimeformat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <vector>

namespace {
// Fixed size of width+8 by 25 pixels: the default 24 gives 32x25, and the Stats button's 49 gives
// 57x25. The object name lets findChild locate the button.
QPushButton* StepButton(const char* name, const QString& caption, QWidget* parent, int width = 24) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setFixedSize(width + 8, 25);
  return button;
}

// A 14x14 label coloured by SetLight; its stylesheet radius of 7 is half the side, which makes the
// lamp round.
QLabel* Light(const char* name, QWidget* parent) {
  auto* light = new QLabel(parent);
  light->setObjectName(QLatin1String(name));
  light->setFixedSize(14, 14);
  return light;
}

// sample: the widest line the column is meant for.
QListWidget* Column(const char* name, const QString& sample, QWidget* parent) {
  // Width is the sample's pixel advance in the monospace font, plus both frame edges and 8 pixels,
  // so a line as wide as the sample fits with the horizontal scroll bar switched off.
  auto* list = new QListWidget(parent);
  list->setObjectName(QLatin1String(name));
  list->setUniformItemSizes(true);
  QFont mono(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  list->setFont(mono);
  list->setFixedWidth(QFontMetrics(mono).horizontalAdvance(sample) + 2 * list->frameWidth() + 8);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

// Up to 15 significant digits in 'g' form, so 21.5 shows as "21.5" and not padded with zeros.
QString General(double value) { return QString::number(value, 'g', 15); }
// Only the low byte is kept, as two upper-case hex digits: 10 gives "0A", 0x1FF gives "FF" and -1
// gives "FF".
QString Hex2(int value) { return QStringLiteral("%1").arg(value & 0xff, 2, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

// The widgets are built before the layout methods, because those methods place the member pointers
// that the Build methods fill in.
TfrmDebugView::TfrmDebugView(QWidget* owner) : TframeBase(owner) {
  QWidget* left = BuildFilePicker();
  auto* right = new QWidget(this);
  BuildSampleLists(right);
  BuildStepButtons(right);
  BuildVerdictLights(right);
  BuildSampleView(right);
  LayOutSampleArea(right);
  PlaceScrolling(left, right);
  // Each lamp gets its "on" property set here, so LightOn reads false before the first Refresh.
  for (QLabel* light : {liteValueNil, liteValuePort, liteValueLED, liteValueRangeTemp}) SetLight(light, false);
  ConnectControls();
}

QWidget* TfrmDebugView::BuildFilePicker() {
  auto* left = new QWidget(this);
  left->setFixedWidth(170);
  cbMonthPick = new QComboBox(left);
  cbMonthPick->setObjectName(QStringLiteral("cbMonthPick"));
  // The placeholder shows while no month is chosen; Initialize sets the index to -1 to return to
  // it.
  cbMonthPick->setPlaceholderText(QStringLiteral("Select a month"));
  lbDataFiles = new QListWidget(left);
  lbDataFiles->setObjectName(QStringLiteral("lbDataFiles"));
  lbDataFiles->setSortingEnabled(true);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(cbMonthPick);
  leftLayout->addWidget(lbDataFiles, 1);
  return left;
}

void TfrmDebugView::BuildSampleLists(QWidget* right) {
  lblFileInUse = new QLabel(QStringLiteral("Using data file: "), right);
  lblFileInUse->setObjectName(QStringLiteral("lblFileInUse"));
  lblSampleCount = new QLabel(QStringLiteral("0"), right);
  lblSampleCount->setObjectName(QStringLiteral("lblSampleCount"));
  // Row r of lbTransmitters, lbAttribs and lbStats describes the same transmitter, because
  // OpenFile and btnStatscanClick add rows in the same order. Multi-selection feeds the serial
  // filter in lbTransmittersClick.
  lbTransmitters = Column("lbTransmitters", QStringLiteral("0000000"), right);
  lbTransmitters->setSelectionMode(QAbstractItemView::MultiSelection);
  lbAttribs = Column("lbAttribs", QStringLiteral("USB32-0000:$00"), right);
  lbStats = Column("lbStats", QStringLiteral("0000:0000:0000:0000:0000"), right);
  for (QListWidget* list : {lbAttribs, lbStats}) list->setSelectionMode(QAbstractItemView::NoSelection);
}

void TfrmDebugView::BuildStepButtons(QWidget* right) {
  btnSamplePrevious = StepButton("btnSamplePrevious", QStringLiteral("<"), right);
  btnSampleNext = StepButton("btnSampleNext", QStringLiteral(">"), right);
  btnSamplePreviousValid = StepButton("btnSamplePreviousValid", QStringLiteral("< ?"), right);
  btnSampleNextValid = StepButton("btnSampleNextValid", QStringLiteral("> ?"), right);
  btnSamplePreviousInvalid = StepButton("btnSamplePreviousInvalid", QStringLiteral("< !"), right);
  btnSampleNextInvalid = StepButton("btnSampleNextInvalid", QStringLiteral("> !"), right);
  btnSampleFirst = StepButton("btnSampleFirst", QStringLiteral("<<"), right);
  btnSampleLast = StepButton("btnSampleLast", QStringLiteral(">>"), right);
  // The "?" buttons search for valid samples and the "!" buttons for invalid ones (see the lambdas
  // in ConnectControls).
  btnStatscan = StepButton("btnStatscan", QStringLiteral("Stats"), right, 49);
}

void TfrmDebugView::BuildVerdictLights(QWidget* right) {
  liteValueNil = Light("liteValueNil", right);
  liteValuePort = Light("liteValuePort", right);
  liteValueLED = Light("liteValueLED", right);
  liteValueRangeTemp = Light("liteValueRangeTemp", right);
  cbxValueNil = new QCheckBox(QStringLiteral("Nil"), right);
  cbxValueNil->setObjectName(QStringLiteral("cbxValueNil"));
  // Display only: Hit reads just the other three boxes to pick the reasons an invalid sample
  // counts.
  cbxValueNil->setEnabled(false);
  cbxValuePortMatch = new QCheckBox(QStringLiteral("!Port"), right);
  cbxValuePortMatch->setObjectName(QStringLiteral("cbxValuePortMatch"));
  cbxValueSignal = new QCheckBox(QStringLiteral("Signal"), right);
  cbxValueSignal->setObjectName(QStringLiteral("cbxValueSignal"));
  cbxValueRange = new QCheckBox(QStringLiteral("Range"), right);
  cbxValueRange->setObjectName(QStringLiteral("cbxValueRange"));
}

void TfrmDebugView::BuildSampleView(QWidget* right) {
  lblSampleDateTime = new QLabel(right);
  lblSampleDateTime->setObjectName(QStringLiteral("lblSampleDateTime"));
  lblStatus = new QLabel(right);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  memSampleView = new QPlainTextEdit(right);
  memSampleView->setObjectName(QStringLiteral("memSampleView"));
  memSampleView->setReadOnly(true);
  memSampleView->setFixedWidth(172);
  memSampleView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The default text matches what Refresh shows when there is no collector.
  memSampleView->setPlainText(QStringLiteral("No data collector present"));
  NVProgressBar1 = new TNVProgressBar(right);
  NVProgressBar1->setObjectName(QStringLiteral("NVProgressBar1"));
  NVProgressBar1->SetCaption(QStringLiteral("Ready..."));
  NVProgressBar1->SetMin(0);
  NVProgressBar1->SetMax(100);
  NVProgressBar1->setFixedHeight(66);
  // Hidden until OpenFile shows and raises it; fMirror copies the worker's progress onto it.
  NVProgressBar1->hide();
  fMirror = new TProgressMirror(this);
  btnStopReading = new QPushButton(QStringLiteral("Stop"), right);
  btnStopReading->setObjectName(QStringLiteral("btnStopReading"));
  btnStopReading->hide();
}

// The columns, steps and sample view sit side by side with the stretch at the right; the progress
// bar and Stop button go below them.
void TfrmDebugView::LayOutSampleArea(QWidget* right) {
  QLayout* columns = ColumnsLayout(right);
  QLayout* steps = StepsLayout();
  QLayout* sample = SampleLayout(right);
  auto* body = new QHBoxLayout;
  body->addLayout(columns);
  body->addLayout(steps);
  body->addLayout(sample);
  body->addStretch(1);
  auto* count = new QHBoxLayout;
  count->addWidget(new QLabel(QStringLiteral("Sample Count:"), right));
  count->addWidget(lblSampleCount);
  count->addStretch(1);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(lblFileInUse);
  rightLayout->addLayout(count);
  rightLayout->addLayout(body, 1);
  rightLayout->addWidget(NVProgressBar1);
  rightLayout->addWidget(btnStopReading, 0, Qt::AlignRight);
}

QLayout* TfrmDebugView::ColumnsLayout(QWidget* right) {
  auto* columns = new QGridLayout;
  columns->addWidget(new QLabel(QStringLiteral("Txs"), right), 0, 0);
  columns->addWidget(new QLabel(QStringLiteral("Rx:Port"), right), 0, 1);
  columns->addWidget(new QLabel(QStringLiteral("Count:Valid:Invalid:Gaps:Longest"), right), 0, 2);
  columns->addWidget(lbTransmitters, 1, 0);
  columns->addWidget(lbAttribs, 1, 1);
  columns->addWidget(lbStats, 1, 2);
  // Only the list row stretches, so the header labels keep their height.
  columns->setRowStretch(1, 1);
  return columns;
}

// Grid rows: 0 to 2 hold the step pairs, 3 is an 8-pixel gap, 4 holds first/last, 5 holds Stats
// across both columns, 6 is a gap, 7 to 10 hold the lamp/box pairs, and 11 takes the stretch.
QLayout* TfrmDebugView::StepsLayout() {
  auto* steps = new QGridLayout;
  steps->setSpacing(2);
  steps->addWidget(btnSamplePrevious, 0, 0);
  steps->addWidget(btnSampleNext, 0, 1);
  steps->addWidget(btnSamplePreviousValid, 1, 0);
  steps->addWidget(btnSampleNextValid, 1, 1);
  steps->addWidget(btnSamplePreviousInvalid, 2, 0);
  steps->addWidget(btnSampleNextInvalid, 2, 1);
  steps->setRowMinimumHeight(3, 8);
  steps->addWidget(btnSampleFirst, 4, 0);
  steps->addWidget(btnSampleLast, 4, 1);
  steps->addWidget(btnStatscan, 5, 0, 1, 2, Qt::AlignLeft);
  int row = 6;
  steps->setRowMinimumHeight(row++, 8);
  // Each lamp is paired with the box for the same check; the LED lamp goes with the Signal box.
  for (auto [light, box] : {std::pair{liteValueNil, cbxValueNil}, std::pair{liteValuePort, cbxValuePortMatch},
                            std::pair{liteValueLED, cbxValueSignal}, std::pair{liteValueRangeTemp, cbxValueRange}}) {
    auto* line = new QHBoxLayout;
    line->addWidget(light);
    line->addWidget(box);
    steps->addLayout(line, row++, 0, 1, 2);
  }
  steps->setRowStretch(row, 1);
  return steps;
}

QLayout* TfrmDebugView::SampleLayout(QWidget* right) {
  auto* sample = new QGridLayout;
  sample->addWidget(new QLabel(QStringLiteral("Sample Time:"), right), 0, 0);
  sample->addWidget(lblSampleDateTime, 1, 0);
  sample->addWidget(new QLabel(QStringLiteral("Sample Status:"), right), 2, 0);
  sample->addWidget(lblStatus, 3, 0);
  sample->addWidget(memSampleView, 4, 0);
  sample->setRowStretch(4, 1);
  return sample;
}

// Both halves are moved into one content widget inside a scroll area, so a small page scrolls
// instead of squeezing the fixed-width columns. widgetResizable lets the content grow with the
// area.
void TfrmDebugView::PlaceScrolling(QWidget* left, QWidget* right) {
  auto* content = new QWidget;
  auto* contentLayout = new QHBoxLayout(content);
  contentLayout->setContentsMargins(5, 5, 5, 5);
  contentLayout->addWidget(left);
  contentLayout->addWidget(right, 1);
  left->setParent(content);
  right->setParent(content);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

// The four search buttons share Search and pass only its direction and valid flags.
void TfrmDebugView::ConnectControls() {
  connect(btnStopReading, &QPushButton::clicked, this, &TfrmDebugView::StopReading);
  connect(cbMonthPick, qOverload<int>(&QComboBox::activated), this, &TfrmDebugView::cbMonthPickSelect);
  connect(lbDataFiles, &QListWidget::itemDoubleClicked, this, &TfrmDebugView::lbDataFilesDblClick);
  connect(lbTransmitters, &QListWidget::itemClicked, this, &TfrmDebugView::lbTransmittersClick);
  connect(lbTransmitters, &QListWidget::itemDoubleClicked, this, &TfrmDebugView::lbTransmittersDblClick);
  connect(btnSampleFirst, &QPushButton::clicked, this, &TfrmDebugView::StepFirst);
  connect(btnSampleLast, &QPushButton::clicked, this, &TfrmDebugView::StepLast);
  connect(btnSampleNext, &QPushButton::clicked, this, &TfrmDebugView::StepNext);
  connect(btnSamplePrevious, &QPushButton::clicked, this, &TfrmDebugView::StepPrevious);
  connect(btnSampleNextValid, &QPushButton::clicked, this, [this] { Search(true, true); });
  connect(btnSampleNextInvalid, &QPushButton::clicked, this, [this] { Search(true, false); });
  connect(btnSamplePreviousValid, &QPushButton::clicked, this, [this] { Search(false, true); });
  connect(btnSamplePreviousInvalid, &QPushButton::clicked, this, [this] { Search(false, false); });
  connect(btnStatscan, &QPushButton::clicked, this, &TfrmDebugView::btnStatscanClick);
}

TfrmDebugView::~TfrmDebugView() = default;

QString TfrmDebugView::GetCaption() { return QStringLiteral("Data Collector Debug View"); }

// The month folders are listed sorted with none selected, so the user's first pick fires
// activated. With no data path set, the combo stays empty.
void TfrmDebugView::Initialize() {
  TframeBase::Initialize();
  fSerialFilter.clear();
  cbMonthPick->clear();
  const QString data = gSondelSettings->DataPath();
  if (data.isEmpty()) return;
  QStringList names = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);  // hidden ones left out
  names.sort();
  cbMonthPick->addItems(names);
  cbMonthPick->setCurrentIndex(-1);
}

void TfrmDebugView::Finalize() {
  TframeBase::Finalize();
  // Releasing the collector frees the file's scans when the page closes.
  fCollector.reset();
}

// Ignored while a read runs. fMonthFolder ends in a separator, so lbDataFilesDblClick can append a
// file name to it directly.
void TfrmDebugView::cbMonthPickSelect() {
  if (fReading) return;
  lbDataFiles->clear();
  fMonthFolder =
      IncludeTrailingSeparator(IncludeTrailingSeparator(gSondelSettings->DataPath()) + cbMonthPick->currentText());
  lbDataFiles->addItems(
      QDir(fMonthFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

// With no current item, a double-click opens nothing.
void TfrmDebugView::lbDataFilesDblClick() {
  const QListWidgetItem* item = lbDataFiles->currentItem();
  if (item) OpenFile(fMonthFolder + item->text());
}

namespace {
// The worker's result: the collector, its slot count, and the outcome fields Cancelled and Error
// that OpenFile reads.
struct TDebugRead : TWorkOutcome {
  std::shared_ptr<TRfDataCollector> Collector;
  int SlotCount = 0;
};

// Reads the file and counts the walk's slots, on a worker thread.
TDebugRead ReadForWalk(const QString& path, TWorkProgress* progress) {
  // For example, if First succeeds and Next succeeds twice more, SlotCount is 3; a file with no
  // first slot leaves it at 0.
  TDebugRead read;
  RunWork(read, [&] {
    auto collector = std::make_shared<TRfDataCollector>();
    collector->SetProgress(progress);
    collector->ReadFile(path);
    // The progress is detached after reading because OpenFile releases that progress object when
    // the read finishes, while the collector lives on.
    collector->SetProgress(nullptr);
    // The walk ends before the window's end (it is exclusive), not at the
    // collector's last list: count its slots once, so "last" means the walk's last.
    if (collector->First())
      for (read.SlotCount = 1; collector->Next();) ++read.SlotCount;
    // Rewinding matches the collector to the fPosition of 0 that OpenFile set.
    collector->First();
    read.Collector = std::move(collector);
  });
  return read;
}
}  // namespace

void TfrmDebugView::OpenFile(const QString& path) {
  // One read at a time; the page's steps wait for it (Busy).
  if (fReading) return;
  fReading = true;
  lblFileInUse->setText(QStringLiteral("Using data file: ") + path);
  // The old collector is dropped and the counts cleared first, so a Refresh during the read finds
  // no file to show.
  fCollector.reset();
  fPosition = 0;
  fSlotCount = 0;
  NVProgressBar1->raise();
  NVProgressBar1->show();
  btnStopReading->show();
  // Each read gets its own progress object; StopReading cancels it, and the worker sees that
  // through the pointer it was given.
  fReadProgress = std::make_shared<TWorkProgress>();
  fMirror->Start(fReadProgress, NVProgressBar1);
  auto* watcher = new QFutureWatcher<TDebugRead>(this);
  // Runs on the page's thread once the worker ends, whether the read completed, was stopped or
  // failed.
  connect(watcher, &QFutureWatcher<TDebugRead>::finished, this, [this, watcher] {
    watcher->deleteLater();
    const TDebugRead read = watcher->result();
    fMirror->Stop();
    fReadProgress.reset();
    btnStopReading->hide();
    NVProgressBar1->lower();
    NVProgressBar1->hide();
    // When the read produced no collector, the lists stay empty and Refresh shows "No data
    // collector present".
    fCollector = read.Collector;
    fSlotCount = read.SlotCount;
    lbTransmitters->clear();
    lbAttribs->clear();
    lbStats->clear();
    if (fCollector) {
      // The "All" row at the top, with a blank attribute row beside it, keeps later rows aligned
      // across the columns.
      lbTransmitters->addItem(QStringLiteral("All"));
      lbAttribs->addItem(QString());
      const TTransmitterAttributeList& attributes = fCollector->TransmitterAttributes();
      for (int k = 0; k < attributes.Count(); ++k) {
        lbTransmitters->addItem(attributes.Strings(k));
        const TTransmitterAttributes* a = attributes.Attributes(k);
        // Receiver, then the most frequent port class as two hex digits, for example "...:$0A".
        lbAttribs->addItem(a ? a->Receiver + QStringLiteral(":$") + Hex2(a->PortClass.MostFrequent()) : QString());
      }
    }
    if (read.Cancelled) lblFileInUse->setText(QStringLiteral("Reading stopped."));
    // fReading is cleared before Refresh, because Refresh shows nothing of the file while it is
    // set.
    fReading = false;
    Refresh(false);
    // The error is shown after the page is refreshed, so the dialog sits over the updated view.
    if (!read.Error.isEmpty()) MessageDlg(read.Error, mtError, QMessageBox::Ok);
    emit FileRead();
  });
  watcher->setFuture(QtConcurrent::run(ReadForWalk, path, fReadProgress.get()));
}

void TfrmDebugView::StopReading() {
  // Only requests the stop; the finished handler in OpenFile still does the tidying up.
  if (fReadProgress) fReadProgress->Cancel();
}

// The filter is the selected row texts in brackets, for example "[1234][5678]". The brackets stop
// serial 12 from matching inside "[123]".
void TfrmDebugView::lbTransmittersClick() {
  fSerialFilter.clear();
  if (!fCollector) return;
  for (int i = 0; i < lbTransmitters->count(); ++i)
    if (lbTransmitters->item(i)->isSelected())
      fSerialFilter += QLatin1Char('[') + lbTransmitters->item(i)->text() + QLatin1Char(']');
  Refresh(false);
}

void TfrmDebugView::lbTransmittersDblClick() {
  // Only a double-click on the top row clears the selection and the filter.
  if (lbTransmitters->currentRow() != 0) return;
  lbTransmitters->clearSelection();
  fSerialFilter.clear();
}

// Looks at sample i of the current slot. A missing sample never passes, and an empty filter lets
// every present sample through.
bool TfrmDebugView::Passes(int i) const {
  const TSondelSample* s = fCollector->CurrentList()->GetSample(i);
  if (!s) return false;
  return fSerialFilter.isEmpty() ||
         fSerialFilter.contains(QLatin1Char('[') + QString::number(s->THData.serialNumber) + QLatin1Char(']'));
}

// A valid search hits any passing valid sample. An invalid search hits an invalid sample only when
// a checked box names a check it fails, so with no box checked nothing counts as an invalid hit.
bool TfrmDebugView::Hit(int i, bool valid) const {
  if (!Passes(i)) return false;
  if (valid) return fCollector->IsValid(i, csAny);
  if (fCollector->IsValid(i, csAny)) return false;
  return (cbxValueSignal->isChecked() && !fCollector->HasLiveReading(i)) ||
         (cbxValuePortMatch->isChecked() && !fCollector->HasDominantPort(i)) ||
         (cbxValueRange->isChecked() && !fCollector->InRange(i, csAny));
}

// A slot hits when any one of its Width samples hits.
bool TfrmDebugView::SlotHits(bool valid) const {
  for (int i = 0; i < fCollector->Width(); ++i)
    if (Hit(i, valid)) return true;
  return false;
}

// Rewinds and steps forward. The walk stops at the last slot, so fPosition can end below the
// requested position; the cost grows with the position.
void TfrmDebugView::GoTo(int position) {
  fCollector->First();
  fPosition = 0;
  while (fPosition < position && fCollector->Next()) ++fPosition;
}

void TfrmDebugView::StepFirst() {
  if (!Busy()) GoTo(0);
  Refresh(false);
}

void TfrmDebugView::StepLast() {
  // The last slot itself, not only the walk's index: what is shown and the
  // buttons agree.
  if (!Busy())
    while (fCollector->Next()) ++fPosition;
  Refresh(false);
}

void TfrmDebugView::StepNext() {
  // At the last slot Next fails and the position stays put.
  if (!Busy() && fCollector->Next()) ++fPosition;
  Refresh(false);
}

void TfrmDebugView::StepPrevious() {
  // The collector only walks forward: walk again from the first slot.
  if (!Busy() && fPosition > 0) GoTo(fPosition - 1);
  Refresh(false);
}

// A forward search stops at the first later slot that hits, or at the last slot if none does.
void TfrmDebugView::Search(bool forward, bool valid) {
  if (Busy()) {
    Refresh(false);
    return;
  }
  if (forward) {
    while (fCollector->Next()) {
      ++fPosition;
      if (SlotHits(valid)) break;
    }
  } else {
    // The nearest earlier hit; none: the first slot, as a forward search ends at the last.
    const int here = fPosition;
    int found = 0;
    GoTo(0);
    for (int p = 0; p < here; ++p) {
      if (SlotHits(valid)) found = p;
      if (!fCollector->Next()) break;
      ++fPosition;
    }
    GoTo(found);
  }
  Refresh(false);
}

// Recounts every transmitter's statistics over the whole file, then rewinds to the first slot.
void TfrmDebugView::btnStatscanClick() {
  if (Busy()) return;
  TTransmitterAttributeList& attributes = fCollector->TransmitterAttributes();
  // One entry per transmitter of the file, however many there are.
  struct TRun {
    int length = 0;
    bool previousValid = true;
  };
  // One run tracker per attribute index, following each transmitter's current streak of invalid
  // samples.
  std::vector<TRun> runs(size_t(attributes.Count()));
  for (int k = 0; k < attributes.Count(); ++k)
    if (TTransmitterAttributes* a = attributes.Attributes(k)) a->ResetCounters();
  if (fCollector->First()) {
    do {
      const TSondelSampleList* list = fCollector->CurrentList();
      for (int i = 0; i < fCollector->Width(); ++i) {
        const TSondelSample* s = list->GetSample(i);
        if (!s) continue;
        const int k = attributes.IndexOf(QString::number(s->THData.serialNumber));
        TTransmitterAttributes* a = k < 0 ? nullptr : attributes.Attributes(k);
        if (!a) continue;
        // For the sequence V I I V I V: invalid count 3, recoveries 2, longest invalid run 2. A
        // run is added to the longest only when a valid sample ends it.
        TRun& run = runs[size_t(k)];
        ++a->SampleCount;
        if (fCollector->IsValid(i, csAny)) {
          ++a->ValidCount;
          if (!run.previousValid) {
            ++a->RecoveryCount;
            if (run.length > a->LongestInvalidRun) a->LongestInvalidRun = run.length;
          }
          run.previousValid = true;
        } else {
          ++a->InvalidCount;
          run.length = run.previousValid ? 1 : run.length + 1;
          run.previousValid = false;
        }
      }
    } while (fCollector->Next());
  }
  // The counting walk leaves the collector at the last slot; GoTo brings it back into step with
  // fPosition.
  GoTo(0);
  lbStats->clear();
  // Stats rows follow lbTransmitters row by row. A row with no attribute entry gets an empty line.
  // The numbers are zero-padded to four digits, for example "0120:0118:0002:0001:0002".
  for (int r = 0; r < lbTransmitters->count(); ++r) {
    const int k = attributes.IndexOf(lbTransmitters->item(r)->text());
    const TTransmitterAttributes* a = k < 0 ? nullptr : attributes.Attributes(k);
    lbStats->addItem(a ? QString::asprintf("%04d:%04d:%04d:%04d:%04d", a->SampleCount, a->ValidCount, a->InvalidCount,
                                           a->RecoveryCount, a->LongestInvalidRun)
                       : QString());
  }
  Refresh(false);
}

// The state is kept in the "on" property, because the stylesheet is not read back.
bool TfrmDebugView::LightOn(const QLabel* light) { return light->property("on").toBool(); }

// Red when on, grey when off.
void TfrmDebugView::SetLight(QLabel* light, bool on) {
  light->setProperty("on", on);
  light->setStyleSheet(on ? QStringLiteral("background:#e03030; border:1px solid #801010; border-radius:7px;")
                          : QStringLiteral("background:#505050; border:1px solid #303030; border-radius:7px;"));
}

void TfrmDebugView::Refresh(bool full) {
  TframeBase::Refresh(full);
  // scans holds only with a collector, no read running, and at least one list in the collection.
  const bool scans = fCollector && !fReading && fCollector->Collection()->Count() > 0;
  if (fCollector && !fReading) {
    // With 10 slots, the last is position 9. With 0 slots the bound is -1, so position 0 already
    // counts as last. Both flags keep their old values while a read runs.
    fAtLast = fPosition >= fSlotCount - 1;
    fAtFirst = fPosition == 0;
    SetLight(liteValueNil, scans && fCollector->IsGap());
    lblSampleDateTime->setText(
        scans ? FormatDateTime(QStringLiteral("yyyy-mmm-dd hh:nn"), fCollector->CurrentList()->ListTime) : QString());
  }
  // The per-sample lamps are reset here; each shown sample then sets them, so with several samples
  // the last one shown decides.
  for (QLabel* light : {liteValuePort, liteValueLED, liteValueRangeTemp}) SetLight(light, false);
  const bool filtered = !fSerialFilter.isEmpty();
  btnSampleNext->setEnabled(!fAtLast);
  // The searches need a serial filter, so they stay disabled while every transmitter is shown.
  btnSampleNextValid->setEnabled(!fAtLast && filtered);
  btnSampleNextInvalid->setEnabled(!fAtLast && filtered);
  btnSamplePrevious->setEnabled(!fAtFirst);
  btnSamplePreviousValid->setEnabled(!fAtFirst && filtered);
  btnSamplePreviousInvalid->setEnabled(!fAtFirst && filtered);
  if (!fCollector) {
    memSampleView->setPlainText(QStringLiteral("No data collector present"));
    return;
  }
  if (!scans) {
    // A file that gave no scans (empty, unreadable, unknown layout): nothing to walk.
    lblSampleCount->setText(QStringLiteral("0"));
    memSampleView->setPlainText(fReading ? QString() : QStringLiteral("No scans in this file."));
    return;
  }
  const TSondelSampleList* list = fCollector->CurrentList();
  lblSampleCount->setText(QString::number(list->Count()));
  QString text;
  for (int i = 0; i < fCollector->Width(); ++i) {
    const TSondelSample* s = list->GetSample(i);
    if (s && Passes(i)) {
      const TTHData& d = s->THData;
      text += (fCollector->IsValid(i, csAny) ? QStringLiteral("Valid Sample") : QStringLiteral("Invalid Sample")) +
              QLatin1Char('\n');
      text += QStringLiteral("SN: ") + QString::number(d.serialNumber) + QLatin1Char('\n');
      text += QStringLiteral("Name: ") + FromAnsi(d.NameBytes()) + QLatin1Char('\n');
      text += QStringLiteral("Port: $") + Hex2(d.Port) + QLatin1Char('\n');
      text += QStringLiteral("LED: ") + QString::number(d.LEDstate) +
              (d.LEDstate == tmsInvalidData ? QStringLiteral(" (out of range)") : QString()) + QLatin1Char('\n');
      text += QStringLiteral("SNR: ") + QString::number(d.SNR) + QLatin1Char('\n');
      // Shown as the stored byte minus 256, so a stored 200 reads -56.
      text += QStringLiteral("Noise: ") + QString::number(int(d.Noise) - 256) + QLatin1Char('\n');
      text += QStringLiteral("Size: ") + QString::number(d.size) + QLatin1Char('\n');
      text += QStringLiteral("Temp: ") + General(d.Temperature) + QLatin1Char('\n');
      text += QStringLiteral("RH: ") + General(d.relativeHumidity) + QLatin1Char('\n');
      text += QLatin1Char('\n');
      SetLight(liteValueLED, !fCollector->HasLiveReading(i));
      SetLight(liteValuePort, !fCollector->HasDominantPort(i));
      SetLight(liteValueRangeTemp, !fCollector->InRange(i, csAny));
    } else if (!s && !filtered) {
      text += QStringLiteral("Missed sample.\n");
    }
  }
  memSampleView->setPlainText(text);
}

#pragma once
// "Data Collector Debug View": one data file of a month folder read by a
// collector of the page's own, walked slot by slot with every sample's raw
// fields and verdict, searches for the next valid or invalid sample, and
// per-transmitter statistics. It only reads.
#include "desktop/ui/framebase.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TNVProgressBar;
class TProgressMirror;
class TWorkProgress;
class TRfDataCollector;
class TRfProgress;

class TfrmDebugView : public TframeBase {
  Q_OBJECT
 public:
  explicit TfrmDebugView(QWidget* owner = nullptr);
  ~TfrmDebugView() override;
  QString GetCaption() override;
  void Initialize() override;
  void Finalize() override;
  void Refresh(bool full) override;

  TRfDataCollector* Collector() const { return fCollector.get(); }
  QString MonthFolder() const { return fMonthFolder; }
  QString SerialFilter() const { return fSerialFilter; }
  // Slots walked from the first (0 at the first slot).
  int Position() const { return fPosition; }
  bool Reading() const { return fReading; }

  // Handlers, as the controls run them.
  void cbMonthPickSelect();
  void OpenFile(const QString& path);
  void lbDataFilesDblClick();
  void lbTransmittersClick();
  void lbTransmittersDblClick();
  void StepFirst();
  void StepLast();
  void StepNext();
  void StepPrevious();
  // forward: later slots, else earlier ones; valid: a valid sample, else an
  // invalid one failing for a checked reason.
  void Search(bool forward, bool valid);
  void btnStatscanClick();

  QComboBox* cbMonthPick;
  QListWidget* lbDataFiles;
  QLabel* lblFileInUse;
  QLabel* lblSampleCount;
  QListWidget* lbTransmitters;
  QListWidget* lbAttribs;
  QListWidget* lbStats;
  QPushButton* btnSamplePrevious;
  QPushButton* btnSampleNext;
  QPushButton* btnSamplePreviousValid;
  QPushButton* btnSampleNextValid;
  QPushButton* btnSamplePreviousInvalid;
  QPushButton* btnSampleNextInvalid;
  QPushButton* btnSampleFirst;
  QPushButton* btnSampleLast;
  QPushButton* btnStatscan;
  QLabel* liteValueNil;
  QLabel* liteValuePort;
  QLabel* liteValueLED;
  QLabel* liteValueRangeTemp;
  QCheckBox* cbxValueNil;
  QCheckBox* cbxValuePortMatch;
  QCheckBox* cbxValueSignal;
  QCheckBox* cbxValueRange;
  QLabel* lblSampleDateTime;
  QLabel* lblStatus;
  QPlainTextEdit* memSampleView;
  TNVProgressBar* NVProgressBar1;
  QPushButton* btnStopReading;  // stops a file being read
  void StopReading();

  bool IsAtFirst() const { return fAtFirst; }
  bool IsAtLast() const { return fAtLast; }
  // Whether a light is on (tests).
  static bool LightOn(const QLabel* light);

 signals:
  // OpenFile ended (read, stopped or failed).
  void FileRead();

 private:
  QWidget* BuildFilePicker();
  void BuildSampleLists(QWidget* right);
  void BuildStepButtons(QWidget* right);
  void BuildVerdictLights(QWidget* right);
  void BuildSampleView(QWidget* right);
  void LayOutSampleArea(QWidget* right);
  QLayout* ColumnsLayout(QWidget* right);
  QLayout* StepsLayout();
  QLayout* SampleLayout(QWidget* right);
  // A window smaller than the page scrolls instead of squeezing the columns together.
  void PlaceScrolling(QWidget* left, QWidget* right);
  void ConnectControls();

  bool Passes(int i) const;
  bool Hit(int i, bool valid) const;
  bool SlotHits(bool valid) const;
  // Walks from the first slot to slot position (or the last one before it).
  void GoTo(int position);
  void SetLight(QLabel* light, bool on);
  bool Busy() const { return fReading || !fCollector; }

  QString fMonthFolder;
  std::shared_ptr<TRfDataCollector> fCollector;
  std::shared_ptr<TWorkProgress> fReadProgress;  // while a file is read
  TProgressMirror* fMirror;
  bool fAtLast = false, fAtFirst = false;
  QString fSerialFilter;
  int fPosition = 0;
  int fSlotCount = 0;  // slots of the walk, counted once per file
  bool fReading = false;
};

#pragma once
// The page of one transmitter slot of a receiver: placing and removing the
// transmitter, its name, alarm ranges, contacts and persistence time, its
// reading, signal and noise, and test alarms at the web alarm service.
#include "desktop/data/kvxbiz.h"
#include "desktop/ui/framebase.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class TCollapsePanel;
class TframeReceiverSet;

class TframeTxConfig : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeTxConfig(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
  void Refresh(bool full) override;
  bool SubmitChanges() override;
  bool HasUnsavedEdits() const override { return fChanged; }
  void DiscardEdits() override;
  // Checks the four limit fields; a refused field is marked and says why.
  bool CheckLimits();

  void SetSlot(int slot) { fSlot = slot; }
  int Slot() const { return fSlot; }
  void SetReceiverPage(TframeReceiverSet* page) { fReceiverPage = page; }
  const TTxMod& Record() const { return fRecord; }
  void SetRecord(const TTxMod& record) { fRecord = record; }
  bool Changed() const { return fChanged; }
  QString TemperatureAlarmId() const { return fAlarmIdT; }

  // Handlers (public: the tests drive them as the buttons do).
  void AddAddress();
  void RemoveAddress();
  void TestAddress();
  // source: 0 the system contact list, otherwise a sensor's serial.
  void CopyFrom(int source);
  void TriggerAlarm(bool humidity);
  void ClearAlarm(bool humidity);
  void QueryAlarm(bool humidity);

  QLineEdit* fldTxSerial;
  QLineEdit* fldTxName;
  QLabel* lblDeviceType;
  QLabel* lblDeviceStatus;
  QLabel* lblTemperature;
  QProgressBar* pbSignal;
  QProgressBar* pbTxNoise;
  QLabel* lblSignalMarks;
  QLabel* lblNoiseMarks;
  TCollapsePanel* cpRangeSettings;
  QGroupBox* gbAlarmT;
  QLineEdit* fldTempLow;
  QLineEdit* fldTempHigh;
  QProgressBar* pbRangeT;
  QLabel* lblScaleT;
  QLabel* lblAlarmRangeT;
  QLabel* lblAlarmStatusT;
  QLabel* lblDisabledT;
  QPushButton* btnAlarmStatusT;
  QPushButton* btnAlarmTestT;
  QPushButton* btnAlarmClearT;
  QGroupBox* gbAlarmRH;
  QLineEdit* fldRHLow;
  QLineEdit* fldRHHigh;
  QProgressBar* pbRangeRH;
  QLabel* lblScaleRH;
  QLabel* lblAlarmRangeRH;
  QLabel* lblAlarmStatusRH;
  QLabel* lblDisabledRH;
  QLabel* lblLimitsError;
  QPushButton* btnAlarmStatusRH;
  QPushButton* btnAlarmTestRH;
  QPushButton* btnAlarmClearRH;
  QComboBox* cbxSensorAlarmPersists;
  TCollapsePanel* cpReporting;
  QListWidget* lbAlarmAddresses;
  QPushButton* btnAddAddress;
  QPushButton* btnRemoveAddress;
  QPushButton* btnTestAddress;
  QPushButton* btnCopyFrom;
  QMenu* pmCopyFrom;

 private:
  QGroupBox* BuildTransmitterGroup();
  void BuildRangeSettings();
  void BuildContactList();
  void ConnectControls();
  void SetChanged() { fChanged = true; }
  void UpdateContactButtons();
  void RebuildCopyMenu();
  void LoadContacts(const QString& text);

  TTxMod fRecord{};
  int fSlot = 0;
  bool fChanged = false;
  int fShownMaster = -1;  // AlarmMaster the panels were last opened for (-1: none yet)
  QString fAlarmIdT, fAlarmIdRH;
  QChar fSeparator = QLatin1Char(',');
  TframeReceiverSet* fReceiverPage = nullptr;  // not owned
};

// The range bar of a reading against its alarm range (tenths), exposed for tests.
struct TRangeBar {
  int Min = 0, Max = 0, Value = 0;
  QString Caption;
  QColor Colour;
};
TRangeBar RangeBar(double low, double high, double value, const QString& unit);

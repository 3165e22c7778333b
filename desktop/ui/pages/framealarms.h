#pragma once
// "Alarm Configuration": how alarms are delivered (mail through an SMTP server,
// or the web alarm service through the engine library), the settings of each,
// and their tests.
#include "desktop/ui/framebase.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QWidget;
class TSmtpSignInPanel;

class TframeAlarms : public TframeBase {
  Q_OBJECT
 public:
  explicit TframeAlarms(QWidget* owner = nullptr);
  QString GetCaption() override;
  void Initialize() override;
  void Refresh(bool full) override;
  bool SubmitChanges() override;
  bool HasUnsavedEdits() const override { return fEditing; }
  void DiscardEdits() override;

  bool Editing() const { return fEditing; }
  // Whether the engine library can be created (tests replace the check).
  static void SetEngineProbe(std::function<bool()> probe);

  // Handlers, public for the tests as the buttons run them.
  void AlarmSystemChosen(int index);
  void AddAddress();
  void EditAddress();
  void RemoveAddress();
  void AddServer();
  void EditServer();
  void RemoveServer();
  void ServerTest();  // off the window's thread; its box comes when the server answered
  void TestAlarms();
  void VerifyCredentials();
  void BeaconTest();

  QComboBox* cbAlarmSystems;
  QCheckBox* cbAlarmMaster;
  QWidget* pnlInternalAlarms;
  QLineEdit* fldSMTPServerAddress;
  TSmtpSignInPanel* pnlServerSignIn;  // under the server address
  QPushButton* btnServerTest;
  QLineEdit* fldAlarmSenderAddress;
  QListWidget* lbAlarmAddresses;
  QPushButton* btnAddAddress;
  QPushButton* btnEditAddress;
  QPushButton* btnRemoveAddress;
  QPushButton* btnTestAlarms;
  QWidget* pnlSondelWebAlarms;
  QListWidget* lbServerAddresses;
  QPushButton* btnAddServer;
  QPushButton* btnEditServer;
  QPushButton* btnRemoveServer;
  QLineEdit* fldSondelWebSID;
  QLineEdit* fldSondelWebPassword;
  QPushButton* btnTestSondelWebCreds;
  QSpinBox* seBeaconInterval;
  QLineEdit* fldBeaconName;
  QPushButton* btnBeaconTest;
  QPushButton* btnAddSystem;
  QPushButton* btnChangeSystemName;
  QComboBox* cbxAlarmTimeCondition;
  QCheckBox* cbRepeatAlarm;
  QCheckBox* cbSendSystemAlarms;
  QCheckBox* cbSingleAlarms;

 private:
  QLayout* BuildDeliveryChoice();
  void BuildMailPanel();
  void BuildWebPanel();
  QGroupBox* BuildCommonGroup();
  void ConnectControls();
  void Touch() {
    if (!fLoading) fEditing = true;
  }
  void AddressListTouched();
  void RefuseAddress(const QString& entry);
  void WebFieldsTouched();
  void ShowPanel(QWidget* panel);

  // One of the page's two entry lists: how an entry is asked for, whether it
  // must be an e-mail address, and what sets the buttons after a removal.
  struct TEntryList {
    QListWidget* list;
    QString title;
    QString prompt;
    bool emailAddresses;  // checked, and kept trimmed
    void (TframeAlarms::*selectionChanged)();
  };
  enum TEntryChange { ecAdd, ecEdit, ecRemove };
  // The list buttons of both lists.
  void ChangeEntry(const TEntryList& list, TEntryChange change);
  TEntryList AddressList();
  TEntryList ServerList();

  bool fEditing = false;
  bool fLoading = false;
};

// A server list as stored: entries joined with commas, an entry that holds a
// comma, blank or quote in double quotes (quotes doubled).
QString JoinDelimitedList(const QStringList& entries);

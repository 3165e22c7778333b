/*
 * Edits the alarm settings in the shared settings store. The page offers a choice between internal
 * mail alarms and SondelWeb alarms, one panel for each (only one visible at a time), and a group
 * of settings both share. The constructor only builds and wires widgets; Initialize fills the time
 * limits, offers SondelWeb only when the engine probe succeeds, then Refresh copies the store into
 * the controls. Controls report changes through Touch. While fEditing is set, Refresh leaves the
 * controls alone, and SubmitChanges or DiscardEdits clear it. Both entry lists share one add, edit
 * and remove routine, driven by a TEntryList.
 */
#include "desktop/ui/pages/framealarms.h"

#include "desktop/ui/pages/smtpsigninpanel.h"
#include "desktop/ui/pages/alarmtest.h"
#include "desktop/ui/pages/inputchecks.h"
#include "desktop/ui/pages/timelimits.h"
#include "desktop/ui/pages/webalarmcall.h"

#include "common/sondelsettings.h"
#include "common/webalarm/xmlrpccalls.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/messagedlg.h"
#include "engine/velquistengine_tlb.h"
#include "nvlib/xmlrpc/nvdelimited.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The engine check is a replaceable function held in a function-local static. By default it
// creates the COM object of CLSID_Velquist and reports whether that worked. SetEngineProbe swaps
// it, so tests can run without the engine.
std::function<bool()>& EngineProbe() {
  static std::function<bool()> probe = [] {
    ComPtr<IUnknown> engine;
    const HRESULT hr = CoCreateInstance(CLSID_Velquist, IID_IUnknown, engine.PutVoid());
    return SUCCEEDED(hr) && engine;  // released at once
  };
  return probe;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

QStringList Entries(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

const QString kAddressPrompt = QStringLiteral(
    "Enter an e-mail address that should be sent a message when an alarm condition is sensed\r\n\r\n"
    "for example: alarms@example.com or night.shift@example.org");
const QString kServerPrompt = QStringLiteral(
    "Enter an IP or URL that provides the SondelWeb Service\r\n\r\n"
    "for example: 192.168.1.30 or https://alarms.sondelweb.com");
}  // namespace

// Joins entries with commas, quoting any entry that holds a comma, space or double quote and
// doubling its quotes. The entries ab and say "hi" become ab,"say ""hi""".
QString JoinDelimitedList(const QStringList& entries) {
  QStringList out;
  for (QString entry : entries) {
    if (entry.contains(QLatin1Char(',')) || entry.contains(QLatin1Char(' ')) || entry.contains(QLatin1Char('"')))
      entry = QLatin1Char('"') + entry.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
    out << entry;
  }
  return out.join(QLatin1Char(','));
}

void TframeAlarms::SetEngineProbe(std::function<bool()> probe) { EngineProbe() = std::move(probe); }

TframeAlarms::TframeAlarms(QWidget* owner) : TframeBase(owner) {
  QLayout* top = BuildDeliveryChoice();
  BuildMailPanel();
  BuildWebPanel();
  QGroupBox* common = BuildCommonGroup();
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addLayout(top);
  layout->addWidget(pnlInternalAlarms, 1);
  layout->addWidget(pnlSondelWebAlarms, 1);
  layout->addWidget(common);
  // In a small window the page scrolls: squeezed below its least height,
  // the mail server's sign-in fields would be drawn over each other.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // Signals are connected last, once the Build steps above have created every widget involved.
  ConnectControls();
}

QLayout* TframeAlarms::BuildDeliveryChoice() {
  // The box starts with the mail entry only; Initialize adds the SondelWeb entry as index 1 when
  // the engine is present.
  cbAlarmSystems = new QComboBox(this);
  cbAlarmSystems->setObjectName(QStringLiteral("cbAlarmSystems"));
  cbAlarmSystems->addItem(QStringLiteral("Internal Alarms"));
  cbAlarmSystems->setMinimumWidth(180);
  cbAlarmMaster = new QCheckBox(QStringLiteral("Enable Alarm System"), this);
  cbAlarmMaster->setObjectName(QStringLiteral("cbAlarmMaster"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Select the type of alarm system:"), this));
  top->addWidget(cbAlarmSystems);
  top->addSpacing(12);
  top->addWidget(cbAlarmMaster);
  top->addStretch(1);
  return top;
}

void TframeAlarms::BuildMailPanel() {
  pnlInternalAlarms = new QWidget(this);
  pnlInternalAlarms->setObjectName(QStringLiteral("pnlInternalAlarms"));
  fldSMTPServerAddress = Edit("fldSMTPServerAddress", pnlInternalAlarms);
  pnlServerSignIn = new TSmtpSignInPanel(pnlInternalAlarms);
  btnServerTest = Button("btnServerTest", QStringLiteral("Test"), pnlInternalAlarms);
  fldAlarmSenderAddress = Edit("fldAlarmSenderAddress", pnlInternalAlarms);
  lbAlarmAddresses = new QListWidget(pnlInternalAlarms);
  lbAlarmAddresses->setObjectName(QStringLiteral("lbAlarmAddresses"));
  btnAddAddress = Button("btnAddAddress", QStringLiteral("Add"), pnlInternalAlarms);
  btnEditAddress = Button("btnEditAddress", QStringLiteral("Edit"), pnlInternalAlarms);
  btnRemoveAddress = Button("btnRemoveAddress", QStringLiteral("Remove"), pnlInternalAlarms);
  btnTestAlarms = Button("btnTestAlarms", QStringLiteral("Test Alarms"), pnlInternalAlarms);
  // Edit and Remove stay off until a row is current; AddressListTouched keeps them in step.
  btnEditAddress->setEnabled(false);
  btnRemoveAddress->setEnabled(false);
  auto* grid = new QGridLayout(pnlInternalAlarms);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(
      QStringLiteral("Provide the address or IP of the SMTP server to use to send alarm messages:"), pnlInternalAlarms);
  label->setWordWrap(true);
  grid->addWidget(label, 0, 0, 1, 2);
  auto* server = new QVBoxLayout;
  server->addWidget(fldSMTPServerAddress);
  server->addWidget(pnlServerSignIn);
  grid->addLayout(server, 1, 0);
  grid->addWidget(btnServerTest, 1, 1, Qt::AlignTop);
  grid->addWidget(
      new QLabel(QStringLiteral("Alarm messages appear to be from address (sondel@example.com)"), pnlInternalAlarms), 2,
      0, 1, 2);
  grid->addWidget(fldAlarmSenderAddress, 3, 0);
  grid->addWidget(new QLabel(QStringLiteral("Send Alarm Notifications to these email addresses:"), pnlInternalAlarms),
                  4, 0, 1, 2);
  grid->addWidget(lbAlarmAddresses, 5, 0);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnAddAddress, btnEditAddress, btnRemoveAddress, btnTestAlarms}) buttons->addWidget(b);
  buttons->addStretch(1);
  grid->addLayout(buttons, 5, 1);
  grid->setRowStretch(5, 1);
}

void TframeAlarms::BuildWebPanel() {
  pnlSondelWebAlarms = new QWidget(this);
  pnlSondelWebAlarms->setObjectName(QStringLiteral("pnlSondelWebAlarms"));
  lbServerAddresses = new QListWidget(pnlSondelWebAlarms);
  lbServerAddresses->setObjectName(QStringLiteral("lbServerAddresses"));
  btnAddServer = Button("btnAddServer", QStringLiteral("Add"), pnlSondelWebAlarms);
  btnEditServer = Button("btnEditServer", QStringLiteral("Edit"), pnlSondelWebAlarms);
  btnRemoveServer = Button("btnRemoveServer", QStringLiteral("Remove"), pnlSondelWebAlarms);
  fldSondelWebSID = Edit("fldSondelWebSID", pnlSondelWebAlarms);
  fldSondelWebPassword = Edit("fldSondelWebPassword", pnlSondelWebAlarms);
  fldSondelWebPassword->setEchoMode(QLineEdit::Password);
  btnTestSondelWebCreds = Button("btnTestSondelWebCreds", QStringLiteral("Verify"), pnlSondelWebAlarms);
  // Verify, and the beacon test through WebFieldsTouched, are enabled only once a server is
  // selected and the credentials are filled in.
  btnTestSondelWebCreds->setEnabled(false);
  seBeaconInterval = new QSpinBox(pnlSondelWebAlarms);
  seBeaconInterval->setObjectName(QStringLiteral("seBeaconInterval"));
  // The beacon interval is in minutes, from 30 to 240, and reads 60 until the stored value is
  // loaded.
  seBeaconInterval->setRange(30, 240);
  seBeaconInterval->setValue(60);
  fldBeaconName = Edit("fldBeaconName", pnlSondelWebAlarms);
  btnBeaconTest = Button("btnBeaconTest", QStringLiteral("Test"), pnlSondelWebAlarms);
  btnBeaconTest->setToolTip(QStringLiteral("Click to emit a beacon to the server NOW"));
  btnAddSystem = Button("btnAddSystem", QStringLiteral("Add System"), pnlSondelWebAlarms);
  btnChangeSystemName = Button("btnChangeSystemName", QStringLiteral("Change System Name"), pnlSondelWebAlarms);
  btnAddSystem->setEnabled(false);
  btnChangeSystemName->setEnabled(false);
  auto* grid = new QGridLayout(pnlSondelWebAlarms);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("SondelWeb Servers (will be used from top to bottom)"), pnlSondelWebAlarms),
                  0, 0, 1, 3);
  grid->addWidget(lbServerAddresses, 1, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnAddServer, btnEditServer, btnRemoveServer}) buttons->addWidget(b);
  buttons->addStretch(1);
  grid->addLayout(buttons, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Sondel Web Security ID"), pnlSondelWebAlarms), 2, 0);
  grid->addWidget(fldSondelWebSID, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Sondel Web Password"), pnlSondelWebAlarms), 3, 0);
  grid->addWidget(fldSondelWebPassword, 3, 1);
  grid->addWidget(btnTestSondelWebCreds, 3, 2);
  grid->addWidget(new QLabel(QStringLiteral("Beacon Interval (in minutes)"), pnlSondelWebAlarms), 4, 0);
  grid->addWidget(seBeaconInterval, 4, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel(QStringLiteral("System Name (Beacon Descriptor)"), pnlSondelWebAlarms), 5, 0);
  grid->addWidget(fldBeaconName, 5, 1);
  grid->addWidget(btnBeaconTest, 5, 2);
  auto* system = new QHBoxLayout;
  system->addStretch(1);
  system->addWidget(btnAddSystem);
  system->addWidget(btnChangeSystemName);
  grid->addLayout(system, 6, 0, 1, 3);
  grid->setRowStretch(1, 1);
  // The mail panel shows by default; Refresh picks the panel from the stored mode.
  pnlSondelWebAlarms->hide();
}

QGroupBox* TframeAlarms::BuildCommonGroup() {
  auto* common = new QGroupBox(QStringLiteral("Common Alarm Configuration"), this);
  cbxAlarmTimeCondition = new QComboBox(common);
  cbxAlarmTimeCondition->setObjectName(QStringLiteral("cbxAlarmTimeCondition"));
  cbRepeatAlarm = new QCheckBox(QStringLiteral("Resend Alarm Notifications"), common);
  cbRepeatAlarm->setObjectName(QStringLiteral("cbRepeatAlarm"));
  cbSendSystemAlarms = new QCheckBox(QStringLiteral("Send System Alarms"), common);
  cbSendSystemAlarms->setObjectName(QStringLiteral("cbSendSystemAlarms"));
  cbSingleAlarms = new QCheckBox(QStringLiteral("Send transmitter alarms individually"), common);
  cbSingleAlarms->setObjectName(QStringLiteral("cbSingleAlarms"));
  // The single-alarms box is hidden and never placed in the grid. Refresh and SubmitChanges still
  // read and write its setting, so the stored value survives a save.
  cbSingleAlarms->hide();
  auto* grid = new QGridLayout(common);
  grid->addWidget(new QLabel(QStringLiteral("Trigger alarm if condition persists for more than:"), common), 0, 0);
  grid->addWidget(cbxAlarmTimeCondition, 0, 1);
  grid->addWidget(cbRepeatAlarm, 1, 0);
  grid->addWidget(cbSendSystemAlarms, 2, 0);
  grid->setColumnStretch(2, 1);
  return common;
}

void TframeAlarms::ConnectControls() {
  // activated fires only for the user's own choices, not for Refresh's setCurrentIndex calls, so
  // loading never switches the stored mode.
  connect(cbAlarmSystems, qOverload<int>(&QComboBox::activated), this, &TframeAlarms::AlarmSystemChosen);
  // Clicks and current-row moves, including keyboard moves, both update the button states.
  connect(lbAlarmAddresses, &QListWidget::itemClicked, this, &TframeAlarms::AddressListTouched);
  connect(lbAlarmAddresses, &QListWidget::currentRowChanged, this, &TframeAlarms::AddressListTouched);
  connect(lbServerAddresses, &QListWidget::itemClicked, this, &TframeAlarms::WebFieldsTouched);
  connect(lbServerAddresses, &QListWidget::currentRowChanged, this, &TframeAlarms::WebFieldsTouched);
  for (QLineEdit* e : {fldSondelWebSID, fldSondelWebPassword, fldBeaconName})
    connect(e, &QLineEdit::textChanged, this, &TframeAlarms::WebFieldsTouched);
  for (QLineEdit* e : {fldSMTPServerAddress, fldAlarmSenderAddress})
    connect(e, &QLineEdit::textChanged, this, &TframeAlarms::Touch);
  connect(seBeaconInterval, &QSpinBox::valueChanged, this, &TframeAlarms::Touch);
  connect(pnlServerSignIn, &TSmtpSignInPanel::Edited, this, &TframeAlarms::Touch);
  // Every control is under the editing flag: a refresh must never put back a stored value over a choice.
  for (QCheckBox* box : {cbAlarmMaster, cbRepeatAlarm, cbSendSystemAlarms, cbSingleAlarms})
    connect(box, &QCheckBox::toggled, this, &TframeAlarms::Touch);
  connect(cbxAlarmTimeCondition, qOverload<int>(&QComboBox::currentIndexChanged), this, &TframeAlarms::Touch);
  connect(btnAddAddress, &QPushButton::clicked, this, &TframeAlarms::AddAddress);
  connect(btnEditAddress, &QPushButton::clicked, this, &TframeAlarms::EditAddress);
  connect(btnRemoveAddress, &QPushButton::clicked, this, &TframeAlarms::RemoveAddress);
  connect(btnAddServer, &QPushButton::clicked, this, &TframeAlarms::AddServer);
  connect(btnEditServer, &QPushButton::clicked, this, &TframeAlarms::EditServer);
  connect(btnRemoveServer, &QPushButton::clicked, this, &TframeAlarms::RemoveServer);
  connect(btnServerTest, &QPushButton::clicked, this, &TframeAlarms::ServerTest);
  connect(btnTestAlarms, &QPushButton::clicked, this, &TframeAlarms::TestAlarms);
  connect(btnTestSondelWebCreds, &QPushButton::clicked, this, &TframeAlarms::VerifyCredentials);
  connect(btnBeaconTest, &QPushButton::clicked, this, &TframeAlarms::BeaconTest);
  // Each of these two buttons only disables itself; BeaconTest enables them after a failed beacon.
  connect(btnAddSystem, &QPushButton::clicked, this, [this] { btnAddSystem->setEnabled(false); });
  connect(btnChangeSystemName, &QPushButton::clicked, this, [this] { btnChangeSystemName->setEnabled(false); });
}

QString TframeAlarms::GetCaption() { return QStringLiteral("Alarm Configuration"); }

void TframeAlarms::Initialize() {
  TframeBase::Initialize();
  fEditing = false;
  fLoading = true;  // filling the boxes is no edit
  FillTimeLimits(cbxAlarmTimeCondition);
  bool installed = false;
  try {
    // An empty probe counts as not installed, and a probe that throws is caught and treated the
    // same way.
    installed = EngineProbe() && EngineProbe()();
  } catch (...) {
    installed = false;  // not offered, nothing more
  }
  while (cbAlarmSystems->count() > 1) cbAlarmSystems->removeItem(1);
  if (installed) cbAlarmSystems->addItem(QStringLiteral("Sondel Web Alarms"));
  fLoading = false;
  Refresh(false);
}

void TframeAlarms::ShowPanel(QWidget* panel) {
  pnlInternalAlarms->setVisible(panel == pnlInternalAlarms);
  pnlSondelWebAlarms->setVisible(panel == pnlSondelWebAlarms);
}

void TframeAlarms::Refresh(bool full) {
  TframeBase::Refresh(full);
  // While edits are pending nothing is reloaded, so a later refresh cannot overwrite the
  // operator's choices.
  if (fEditing) return;
  fLoading = true;
  SelectTimeLimit(cbxAlarmTimeCondition, gSondelSettings->AlarmInterval());
  cbSendSystemAlarms->setChecked(gSondelSettings->SystemAlarms());
  cbRepeatAlarm->setChecked(gSondelSettings->AlarmRepeat());
  cbSingleAlarms->setChecked(gSondelSettings->SingleAlarms());
  cbAlarmMaster->setChecked(gSondelSettings->AlarmMaster());
  // Only the current mode's fields are loaded; the other panel keeps whatever its controls held.
  switch (gSondelSettings->AlarmMode()) {
    case amSMTP:
      cbAlarmSystems->setCurrentIndex(0);
      fldSMTPServerAddress->setText(gSondelSettings->AlarmSMTPHost());
      fldAlarmSenderAddress->setText(gSondelSettings->AlarmSenderAddress());
      pnlServerSignIn->Load(*gSondelSettings);
      lbAlarmAddresses->clear();
      // Addresses are stored as one string separated by semicolons. Empty parts, such as one after
      // a trailing semicolon, are dropped.
      lbAlarmAddresses->addItems(gSondelSettings->AlarmAddresses().split(QLatin1Char(';'), Qt::SkipEmptyParts));
      ShowPanel(pnlInternalAlarms);
      break;
    case amAlarmGate:
      // Without the engine library the box has no entry 1: nothing selected.
      cbAlarmSystems->setCurrentIndex(cbAlarmSystems->count() > 1 ? 1 : -1);
      fldSondelWebSID->setText(gSondelSettings->AlarmgateSID());
      fldSondelWebPassword->setText(gSondelSettings->AlarmgatePass());
      lbServerAddresses->clear();
      // Servers are stored in the comma form JoinDelimitedList writes; empty entries are skipped.
      for (const QString& server : SplitDelimitedList(gSondelSettings->AlarmgateServers()))
        if (!server.isEmpty()) lbServerAddresses->addItem(server);
      seBeaconInterval->setValue(gSondelSettings->AlarmgateBeaconRate());
      fldBeaconName->setText(gSondelSettings->AlarmgateBeaconName());
      ShowPanel(pnlSondelWebAlarms);
      break;
    default:
      break;
  }
  AddressListTouched();  // button states only: loading is no edit
  WebFieldsTouched();
  fLoading = false;
}

void TframeAlarms::AlarmSystemChosen(int index) {
  if (index < 0) return;
  // Index 1 is SondelWeb, and any other non-negative index is mail. A changed mode is stored at
  // once, not on save. fEditing is cleared so the following Refresh reloads every control from the
  // store for the new mode, replacing unsaved edits.
  const TAlarmMode mode = index == 1 ? amAlarmGate : amSMTP;
  if (mode != gSondelSettings->AlarmMode()) {
    gSondelSettings->SetAlarmMode(mode);
    fEditing = false;
  }
  // Choosing the mode already in force still refreshes, and that refresh does nothing while edits
  // are pending.
  Refresh(false);
}

void TframeAlarms::AddressListTouched() {
  const bool selected = lbAlarmAddresses->currentRow() >= 0;
  btnEditAddress->setEnabled(selected);
  btnRemoveAddress->setEnabled(selected);
  Touch();
}

void TframeAlarms::WebFieldsTouched() {
  const bool selected = lbServerAddresses->currentRow() >= 0;
  // Verify needs a selected server, an SID and a password; the beacon test also needs a system
  // name.
  const bool credentials = !fldSondelWebSID->text().isEmpty() && !fldSondelWebPassword->text().isEmpty();
  btnEditServer->setEnabled(selected);
  btnRemoveServer->setEnabled(selected);
  btnTestSondelWebCreds->setEnabled(selected && credentials);
  btnBeaconTest->setEnabled(selected && credentials && !fldBeaconName->text().isEmpty());
  Touch();
}

TframeAlarms::TEntryList TframeAlarms::AddressList() {
  // Address entries are checked as e-mail addresses, and AddressListTouched refreshes the button
  // states after a removal.
  return {lbAlarmAddresses, QStringLiteral("Alarm E-mail Address"), kAddressPrompt, true,
          &TframeAlarms::AddressListTouched};
}

TframeAlarms::TEntryList TframeAlarms::ServerList() {
  // Server entries are taken as typed, with no e-mail check and no trimming.
  return {lbServerAddresses, QStringLiteral("Alarm Server Address"), kServerPrompt, false,
          &TframeAlarms::WebFieldsTouched};
}

void TframeAlarms::AddAddress() { ChangeEntry(AddressList(), ecAdd); }
void TframeAlarms::EditAddress() { ChangeEntry(AddressList(), ecEdit); }
void TframeAlarms::RemoveAddress() { ChangeEntry(AddressList(), ecRemove); }
void TframeAlarms::AddServer() { ChangeEntry(ServerList(), ecAdd); }
void TframeAlarms::EditServer() { ChangeEntry(ServerList(), ecEdit); }
void TframeAlarms::RemoveServer() { ChangeEntry(ServerList(), ecRemove); }

void TframeAlarms::ChangeEntry(const TEntryList& list, TEntryChange change) {
  if (change == ecRemove) {
    // Removal acts on the current row and asks first. Touch is called before the question, so it
    // runs even when the answer is No.
    const int row = list.list->currentRow();
    if (row < 0) return;
    Touch();
    if (MessageDlg(QStringLiteral("Remove this entry?"), mtConfirmation, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
      return;
    delete list.list->takeItem(row);
    SetStatusText(2, QStringLiteral("Address Removed"));
    (this->*list.selectionChanged)();
    return;
  }
  QListWidgetItem* item = nullptr;
  if (change == ecEdit) {
    item = list.list->currentItem();
    if (!item) return;
  }
  // Edit opens the prompt with the current text and Add starts it empty. A cancelled or empty
  // answer changes no entry.
  QString entry = item ? item->text() : QString();
  if (InputQuery(list.title, list.prompt, entry) && !entry.isEmpty()) {
    if (list.emailAddresses) {
      // A refused entry changes nothing, not even the editing flag.
      if (!IsEmailAddress(entry)) {
        RefuseAddress(entry);
        return;
      }
      // Only the e-mail list trims its entries, and only after the check has passed.
      entry = entry.trimmed();
    }
    if (item) {
      item->setText(entry);
      SetStatusText(2, QStringLiteral("Address Updated"));
    } else {
      list.list->addItem(entry);
      SetStatusText(2, QStringLiteral("Address Added"));
    }
  }
  // Touch runs for every add or edit that reaches here, including a cancelled prompt.
  Touch();
}

void TframeAlarms::RefuseAddress(const QString& entry) {
  MessageDlg(QStringLiteral("\"") + entry + QStringLiteral("\" is not an e-mail address.\r\nNothing was changed."),
             mtError, QMessageBox::Ok);
}

void TframeAlarms::ServerTest() { pnlServerSignIn->StartServerTest(btnServerTest); }

void TframeAlarms::TestAlarms() {
  if (MessageDlg(QStringLiteral("Send test alert to all users on the contact list?"), mtConfirmation,
                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    SendTestAlarmAndReport(gSondelSettings->AlarmAddresses());
}

void TframeAlarms::VerifyCredentials() {
  TXMLRPCVerify call;
  // Only the SID from the field goes into the verify call. DeliverCall reports success, and
  // WebCallFailure describes a failure.
  call.SetSID(fldSondelWebSID->text());
  if (DeliverCall(call))
    MessageDlg(QStringLiteral("Validated"), mtInformation, QMessageBox::Ok);
  else
    MessageDlg(QStringLiteral("NOT Validated\r\n") + WebCallFailure(call), mtError, QMessageBox::Ok);
}

void TframeAlarms::BeaconTest() {
  QStringList lines;
  // The receivers come from the logging service's list: each reply line's text before its first
  // '=' is taken as a receiver name. No transmitters are sent.
  gTcpClient->GetReceiverList(lines);
  TXMLRPCBeacon call;
  call.FSID = fldSondelWebSID->text();
  call.FBN = fldBeaconName->text();
  call.FReceivers.clear();
  for (const QString& line : std::as_const(lines)) call.FReceivers << line.section(QLatin1Char('='), 0, 0);
  call.FTransmitters.clear();
  if (DeliverCall(call)) {
    MessageDlg(QStringLiteral("Beacon Emitted successfully"), mtInformation, QMessageBox::Ok);
    return;
  }
  // The server's BEACON_UNKNOWN code gets its own short message; any other failure shows the
  // call's failure text.
  if (call.GetErrorCode() == QLatin1String("BEACON_UNKNOWN"))
    MessageDlg(QStringLiteral("Beacon Unconfigured"), mtError, QMessageBox::Ok);
  else
    MessageDlg(QStringLiteral("The beacon was not emitted.\r\n") + WebCallFailure(call), mtError, QMessageBox::Ok);
  // Both system buttons become available after any failed beacon; clicking either one only
  // disables it again.
  btnAddSystem->setEnabled(true);
  btnChangeSystemName->setEnabled(true);
}

void TframeAlarms::DiscardEdits() {
  // fEditing is cleared before the refresh, because Refresh would otherwise return at once and
  // leave the discarded values on screen.
  fEditing = false;
  TframeBase::DiscardEdits();
  Refresh(false);
}

bool TframeAlarms::SubmitChanges() {
  // An empty sender address is allowed. A non-empty one that fails the check stops the save before
  // anything is stored.
  if (!fldAlarmSenderAddress->text().trimmed().isEmpty() && !IsEmailAddress(fldAlarmSenderAddress->text())) {
    MessageDlg(QStringLiteral("\"") + fldAlarmSenderAddress->text() +
                   QStringLiteral("\" is not an e-mail address.\r\nNothing was saved."),
               mtError, QMessageBox::Ok);
    SetStatusText(2, QString());
    return false;
  }
  int minutes = 0;
  // The time limit is stored only when the box's selection maps to a number of minutes. All the
  // common settings are stored here, before the mode check below can refuse.
  if (SelectedTimeLimit(cbxAlarmTimeCondition, minutes)) gSondelSettings->SetAlarmInterval(minutes);
  gSondelSettings->SetAlarmRepeat(cbRepeatAlarm->isChecked());
  gSondelSettings->SetSystemAlarms(cbSendSystemAlarms->isChecked());
  gSondelSettings->SetSingleAlarms(cbSingleAlarms->isChecked());
  gSondelSettings->SetAlarmMaster(cbAlarmMaster->isChecked());
  bool result = false;
  switch (gSondelSettings->AlarmMode()) {
    case amSMTP:
      gSondelSettings->SetAlarmSMTPHost(fldSMTPServerAddress->text());
      gSondelSettings->SetAlarmSenderAddress(fldAlarmSenderAddress->text());
      gSondelSettings->SetAlarmAddresses(Entries(lbAlarmAddresses).join(QLatin1Char(';')));
      // In mail mode the result is whatever the sign-in panel's Save returns.
      result = pnlServerSignIn->Save(*gSondelSettings);
      break;
    case amAlarmGate:
      if (fldSondelWebSID->text().isEmpty() || fldSondelWebPassword->text().isEmpty()) {
        MessageDlg(QStringLiteral("Please enter the SID and passcode before saving the settings."), mtError,
                   QMessageBox::Ok);
        // Only the common settings above were stored: saying "Settings Saved" would hide the refusal.
        SetStatusText(2, QString());
        return false;
      }
      gSondelSettings->SetAlarmgateSID(fldSondelWebSID->text());
      gSondelSettings->SetAlarmgatePass(fldSondelWebPassword->text());
      // Servers are stored in list order, top to bottom.
      gSondelSettings->SetAlarmgateServers(JoinDelimitedList(Entries(lbServerAddresses)));
      gSondelSettings->SetAlarmgateBeaconRate(seBeaconInterval->value());
      gSondelSettings->SetAlarmgateBeaconName(fldBeaconName->text());
      result = true;
      break;
    // An unknown mode stores only the common settings and returns false.
    default:
      break;
  }
  SetStatusText(2, QStringLiteral("Settings Saved"));
  if (result) fEditing = false;  // stored: refreshes show the store again
  return result;
}

/*
 * Edits one transmitter slot of a receiver: its serial and name, the temperature and humidity
 * alarm limits, how long a condition must persist, and the e-mail contact list. It also drives the
 * web alarm service's status, trigger and clear calls. Refresh fills the controls from fRecord and
 * the settings unless the operator has unsaved edits (fChanged), which the user edit signals set.
 * SubmitChanges first checks the limits with CheckLimits, then adds or drops the transmitter on
 * the service when the serial has changed, and finally stores the name, contacts and interval in
 * the settings and the limits in fRecord. RangeBar turns a reading and its limits into the gauge
 * that Refresh shows.
 */
#include "desktop/ui/pages/frametxconfig.h"

#include "desktop/ui/pages/collapsepanel.h"
#include "desktop/ui/pages/framereceiverset.h"
#include "desktop/ui/pages/alarmtest.h"
#include "desktop/ui/pages/inputchecks.h"
#include "desktop/ui/pages/timelimits.h"
#include "desktop/ui/pages/webalarmcall.h"

#include "common/sondelsettings.h"
#include "common/webalarm/xmlrpccalls.h"
#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/messagedlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

namespace {
// The gauge colours. Paint chooses the caption colour by comparing against kYellow.
const QColor kRed(0xd0, 0x30, 0x30), kYellow(0xe0, 0xc0, 0x20), kGreen(0x30, 0xa0, 0x40);

// The general floating-point text: shortest form, up to 15 significant digits.
QString General(double value) { return std::isfinite(value) ? QString::number(value, 'g', 15) : QString(); }

// Text that is not a number, or not finite, reads as 0, so an empty limit field counts as 0.
double Number(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

void Paint(QProgressBar* bar, const QColor& colour) {
  QPalette p = bar->palette();
  p.setColor(QPalette::Highlight, colour);
  // The caption stays readable where the bar runs under it.
  p.setColor(QPalette::HighlightedText, colour == kYellow ? Qt::black : Qt::white);
  bar->setPalette(p);
}

void Show(QProgressBar* bar, int min, int max, int value, const QString& caption, const QColor& colour) {
  bar->setRange(min, max);
  // The value is clamped into the range. A signal of 75 on the 0 to 60 gauge fills it, while the
  // caption still reads 75 dBm.
  bar->setValue(qBound(min, value, max));
  bar->setFormat(caption);
  Paint(bar, colour);
}

QLineEdit* Edit(const char* name, QWidget* parent, int width = 0) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  if (width) edit->setFixedWidth(width);
  return edit;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

QLabel* Label(const char* name, QWidget* parent, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QProgressBar* Gauge(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QLatin1String(name));
  bar->setTextVisible(true);
  bar->setAlignment(Qt::AlignCenter);
  bar->setMinimumWidth(100);
  return bar;
}

// One quantity's alarm group: limits, range gauge, state texts and the
// buttons that query, trigger and clear its alarm on the web alarm service.
QGroupBox* AlarmGroup(QWidget* parent, const QString& caption, const char* suffix, QLineEdit*& low, QLineEdit*& high,
                      QProgressBar*& bar, QLabel*& scale, QLabel*& range, QLabel*& status, QLabel*& disabled,
                      QPushButton*& query, QPushButton*& trigger, QPushButton*& clear) {
  auto* group = new QGroupBox(caption, parent);
  const QByteArray s(suffix);
  // Object names are built from suffix: "T" gives fldTLow, pbRangeT, btnAlarmTestT and so on.
  low = Edit(("fld" + s + "Low").constData(), group, 60);
  high = Edit(("fld" + s + "High").constData(), group, 60);
  bar = Gauge(("pbRange" + s).constData(), group);
  scale = Label(("lblScale" + s).constData(), group);
  scale->setEnabled(false);
  range = Label(("lblAlarmRange" + s).constData(), group);
  status = Label(("lblAlarmStatus" + s).constData(), group);
  status->setWordWrap(true);
  disabled = Label(("lblDisabled" + s).constData(), group, QStringLiteral("Alarm Disabled"));
  QFont f = disabled->font();
  f.setBold(true);
  disabled->setFont(f);
  query = Button(("btnAlarmStatus" + s).constData(), QStringLiteral("Alarm Status"), group);
  trigger = Button(("btnAlarmTest" + s).constData(), QStringLiteral("Trigger Alarm"), group);
  clear = Button(("btnAlarmClear" + s).constData(), QStringLiteral("Clear Alarm"), group);
  // Trigger starts disabled. Only a status query that finds no open alarm enables it.
  trigger->setEnabled(false);
  auto* grid = new QGridLayout(group);
  auto* limits = new QHBoxLayout;
  limits->addWidget(new QLabel(QStringLiteral("Low"), group));
  limits->addWidget(low);
  limits->addSpacing(8);
  limits->addWidget(new QLabel(QStringLiteral("High"), group));
  limits->addWidget(high);
  limits->addStretch(1);
  grid->addLayout(limits, 0, 0, 1, 4);
  grid->addWidget(bar, 1, 0, 1, 4);
  grid->addWidget(scale, 2, 0, 1, 4);
  grid->addWidget(disabled, 3, 0, 1, 4);
  grid->addWidget(range, 4, 0, 1, 4);
  grid->addWidget(status, 5, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(query);
  buttons->addWidget(trigger);
  buttons->addWidget(clear);
  grid->addLayout(buttons, 6, 0, 1, 4);
  // The empty last row takes the spare height, so the controls stay at the top.
  grid->setRowStretch(7, 1);
  return group;
}
}  // namespace

TRangeBar RangeBar(double low, double high, double value, const QString& unit) {
  TRangeBar bar;
  // Everything is in tenths, with 30% of the limit span added below and above. Example: limits 20
  // and 30 give margin trunc(10*6)/2 = 30, so Min is 170 and Max is 330.
  const int margin = int(std::trunc((high - low) * 6)) / 2;
  bar.Min = int(std::trunc(low * 10)) - margin;
  bar.Max = int(std::trunc(high * 10)) + margin;
  const double tenths = std::trunc(value * 10);
  // A reading outside the stretched range, or one that is not finite, is pinned to Max. The
  // isfinite test catches NaN, for which both comparisons are false.
  bar.Value = tenths < bar.Min || tenths > bar.Max || !std::isfinite(tenths) ? bar.Max : int(tenths);
  bar.Caption = General(value) + unit;
  // Example with Min 170 and Max 330: a reading of 25.0 gives tenths 250, which is 50% and green.
  // A reading of 20.5 gives 21.9%, which is yellow. The limit 20 itself gives 18.75%, which is
  // red. When Min equals Max the bar counts as 100%.
  const double percent = bar.Max > bar.Min ? 100.0 * (bar.Value - bar.Min) / (bar.Max - bar.Min) : 100.0;
  if (percent <= 20 || percent >= 80)
    bar.Colour = kRed;
  else if (percent <= 30 || percent >= 70)
    bar.Colour = kYellow;
  else
    bar.Colour = kGreen;
  return bar;
}

// The builders create the widgets before ConnectControls wires them, and both collapse panels
// exist before the layout adds them.
TframeTxConfig::TframeTxConfig(QWidget* owner) : TframeBase(owner) {
  QGroupBox* gbTx = BuildTransmitterGroup();
  BuildRangeSettings();
  BuildContactList();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(gbTx);
  layout->addWidget(cpRangeSettings);
  layout->addWidget(cpReporting);
  layout->addStretch(1);
  ConnectControls();
}

QGroupBox* TframeTxConfig::BuildTransmitterGroup() {
  auto* gbTx = new QGroupBox(QStringLiteral("Transmitter"), this);
  fldTxSerial = Edit("fldTxSerial", gbTx, 90);
  fldTxName = Edit("fldTxName", gbTx);
  // The whole name is kept as SensorName; only the receiver's record holds 19 characters.
  fldTxName->setToolTip(QStringLiteral("The receiver shows the first 19 characters."));
  lblDeviceType = Label("lblDeviceType", gbTx);
  lblDeviceStatus = Label("lblDeviceStatus", gbTx);
  lblTemperature = Label("lblTemperature", gbTx);
  QFont big = lblTemperature->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  lblTemperature->setFont(big);
  pbSignal = Gauge("pbSignal", gbTx);
  pbTxNoise = Gauge("pbTxNoise", gbTx);
  lblSignalMarks = Label("lblSignalMarks", gbTx, QStringLiteral("0 \u2026 60 dBm"));
  lblNoiseMarks = Label("lblNoiseMarks", gbTx, QStringLiteral("-115 \u2026 -55 dBm"));
  for (QLabel* marks : {lblSignalMarks, lblNoiseMarks}) marks->setEnabled(false);
  auto* txGrid = new QGridLayout(gbTx);
  txGrid->addWidget(new QLabel(QStringLiteral("Serial Number"), gbTx), 0, 0);
  txGrid->addWidget(fldTxSerial, 0, 1);
  txGrid->addWidget(new QLabel(QStringLiteral("Name"), gbTx), 1, 0);
  txGrid->addWidget(fldTxName, 1, 1);
  txGrid->addWidget(new QLabel(QStringLiteral("Device Type"), gbTx), 2, 0);
  txGrid->addWidget(lblDeviceType, 2, 1);
  txGrid->addWidget(new QLabel(QStringLiteral("Status"), gbTx), 3, 0);
  txGrid->addWidget(lblDeviceStatus, 3, 1);
  // The reading label spans all four rows in the stretching middle column, between the fields and
  // the gauges.
  txGrid->addWidget(lblTemperature, 0, 2, 4, 1, Qt::AlignCenter);
  txGrid->addWidget(new QLabel(QStringLiteral("Signal"), gbTx), 0, 3);
  txGrid->addWidget(pbSignal, 0, 4);
  txGrid->addWidget(lblSignalMarks, 1, 4);
  txGrid->addWidget(new QLabel(QStringLiteral("Noise"), gbTx), 2, 3);
  txGrid->addWidget(pbTxNoise, 2, 4);
  txGrid->addWidget(lblNoiseMarks, 3, 4);
  txGrid->setColumnStretch(2, 1);
  return gbTx;
}

// Alarm ranges, one group per quantity.
void TframeTxConfig::BuildRangeSettings() {
  cpRangeSettings = new TCollapsePanel(QStringLiteral("Alarm Range Settings"), this);
  cpRangeSettings->setObjectName(QStringLiteral("cpRangeSettings"));
  // AlarmGroup names the temperature fields fldTLow and fldTHigh, so they are renamed below. The
  // humidity fields keep the names fldRHLow and fldRHHigh.
  gbAlarmT = AlarmGroup(cpRangeSettings->Body(), QStringLiteral("Temperature Alarm"), "T", fldTempLow, fldTempHigh,
                        pbRangeT, lblScaleT, lblAlarmRangeT, lblAlarmStatusT, lblDisabledT, btnAlarmStatusT,
                        btnAlarmTestT, btnAlarmClearT);
  gbAlarmT->setObjectName(QStringLiteral("gbAlarmT"));
  fldTempLow->setObjectName(QStringLiteral("fldTempLow"));
  fldTempHigh->setObjectName(QStringLiteral("fldTempHigh"));
  gbAlarmRH = AlarmGroup(cpRangeSettings->Body(), QStringLiteral("Relative Humidity Alarm"), "RH", fldRHLow, fldRHHigh,
                         pbRangeRH, lblScaleRH, lblAlarmRangeRH, lblAlarmStatusRH, lblDisabledRH, btnAlarmStatusRH,
                         btnAlarmTestRH, btnAlarmClearRH);
  gbAlarmRH->setObjectName(QStringLiteral("gbAlarmRH"));
  cbxSensorAlarmPersists = new QComboBox(cpRangeSettings->Body());
  cbxSensorAlarmPersists->setObjectName(QStringLiteral("cbxSensorAlarmPersists"));
  auto* rangeLayout = new QGridLayout(cpRangeSettings->Body());
  rangeLayout->setContentsMargins(8, 0, 0, 0);
  rangeLayout->addWidget(gbAlarmT, 0, 0);
  rangeLayout->addWidget(gbAlarmRH, 0, 1);
  auto* persists = new QHBoxLayout;
  persists->addWidget(new QLabel(QStringLiteral("Trigger alarm if condition persists for more than:")));
  persists->addWidget(cbxSensorAlarmPersists);
  persists->addStretch(1);
  rangeLayout->addLayout(persists, 1, 0, 1, 2);
  // CheckLimits fills this label with the first limit problem it finds and clears it when there is
  // none.
  lblLimitsError = new QLabel(cpRangeSettings->Body());
  lblLimitsError->setObjectName(QStringLiteral("lblLimitsError"));
  lblLimitsError->setWordWrap(true);
  {
    QPalette p = lblLimitsError->palette();
    p.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
    lblLimitsError->setPalette(p);
  }
  rangeLayout->addWidget(lblLimitsError, 2, 0, 1, 2);
}

void TframeTxConfig::BuildContactList() {
  cpReporting = new TCollapsePanel(QStringLiteral("Alarm Reporting Contact List"), this);
  cpReporting->setObjectName(QStringLiteral("cpReporting"));
  lbAlarmAddresses = new QListWidget(cpReporting->Body());
  lbAlarmAddresses->setObjectName(QStringLiteral("lbAlarmAddresses"));
  lbAlarmAddresses->setMinimumHeight(70);
  btnAddAddress = Button("btnAddAddress", QStringLiteral("Add"), cpReporting->Body());
  btnRemoveAddress = Button("btnRemoveAddress", QStringLiteral("Remove"), cpReporting->Body());
  btnTestAddress = Button("btnTestAddress", QStringLiteral("Test"), cpReporting->Body());
  btnCopyFrom = Button("btnCopyFrom", QStringLiteral("Copy From..."), cpReporting->Body());
  pmCopyFrom = new QMenu(this);
  pmCopyFrom->setObjectName(QStringLiteral("pmCopyFrom"));
  auto* contactButtons = new QVBoxLayout;
  for (QPushButton* b : {btnAddAddress, btnRemoveAddress, btnTestAddress, btnCopyFrom}) contactButtons->addWidget(b);
  contactButtons->addStretch(1);
  auto* contactLayout = new QHBoxLayout(cpReporting->Body());
  contactLayout->setContentsMargins(8, 0, 0, 0);
  contactLayout->addWidget(lbAlarmAddresses, 1);
  contactLayout->addLayout(contactButtons);
}

void TframeTxConfig::ConnectControls() {
  // textEdited fires only when the user types, not on setText, so Refresh filling the fields does
  // not set fChanged.
  for (QLineEdit* edit : {fldTxSerial, fldTxName, fldTempLow, fldTempHigh, fldRHLow, fldRHHigh})
    connect(edit, &QLineEdit::textEdited, this, &TframeTxConfig::SetChanged);
  // The limits say at once what is wrong with them.
  for (QLineEdit* edit : {fldTempLow, fldTempHigh, fldRHLow, fldRHHigh})
    connect(edit, &QLineEdit::textEdited, this, &TframeTxConfig::CheckLimits);
  // activated likewise fires only when the user makes a choice.
  connect(cbxSensorAlarmPersists, qOverload<int>(&QComboBox::activated), this, &TframeTxConfig::SetChanged);
  // Remove and Test are enabled only while a row is current.
  connect(lbAlarmAddresses, &QListWidget::currentRowChanged, this, &TframeTxConfig::UpdateContactButtons);
  connect(btnAddAddress, &QPushButton::clicked, this, &TframeTxConfig::AddAddress);
  connect(btnRemoveAddress, &QPushButton::clicked, this, &TframeTxConfig::RemoveAddress);
  connect(btnTestAddress, &QPushButton::clicked, this, &TframeTxConfig::TestAddress);
  // The menu opens just under the button.
  connect(btnCopyFrom, &QPushButton::clicked, this,
          [this] { pmCopyFrom->popup(btnCopyFrom->mapToGlobal(QPoint(0, btnCopyFrom->height()))); });
  connect(btnAlarmTestT, &QPushButton::clicked, this, [this] { TriggerAlarm(false); });
  connect(btnAlarmTestRH, &QPushButton::clicked, this, [this] { TriggerAlarm(true); });
  connect(btnAlarmClearT, &QPushButton::clicked, this, [this] { ClearAlarm(false); });
  connect(btnAlarmClearRH, &QPushButton::clicked, this, [this] { ClearAlarm(true); });
  connect(btnAlarmStatusT, &QPushButton::clicked, this, [this] { QueryAlarm(false); });
  connect(btnAlarmStatusRH, &QPushButton::clicked, this, [this] { QueryAlarm(true); });
}

QString TframeTxConfig::GetCaption() { return QString(); }

void TframeTxConfig::Initialize() {
  TframeBase::Initialize();
  // The gauge ranges match the scale marks under them: 0 to 60 for signal and -115 to -55 for
  // noise.
  pbTxNoise->setRange(-115, -55);
  pbSignal->setRange(0, 60);
  // Alarm ids kept from a trigger are dropped here, so the Clear buttons start disabled again each
  // time the page initialises.
  fAlarmIdT.clear();
  fAlarmIdRH.clear();
  // Filled once: the page initialises again whenever its tab is chosen, and
  // the choice shown must stay.
  if (cbxSensorAlarmPersists->count() == 0) FillTimeLimits(cbxSensorAlarmPersists);
}

void TframeTxConfig::Refresh(bool full) {
  TframeBase::Refresh(full);
  const bool local = gSondelSettings->IsLocal();
  const bool gate = gSondelSettings->AlarmMode() == amAlarmGate;
  const bool occupied = fRecord.sn != 0;
  const bool master = gSondelSettings->AlarmMaster();
  // Both panels can be opened only on the alarm master.
  cpRangeSettings->SetExpandAllowed(master);
  // The contact list stays reachable in web-alarm mode: it only starts closed there.
  cpReporting->SetExpandAllowed(master);
  // Opened as the settings say when they change, not on every refresh: a panel
  // the operator closed stays closed.
  if (fShownMaster != int(master)) {
    fShownMaster = int(master);
    cpRangeSettings->SetExpanded(master);
    // The contact list starts closed in alarm gate mode.
    cpReporting->SetExpanded(master && !gate);
  }
  cpReporting->setVisible(local);
  if (fChanged) return;  // the operator's edits stay

  // The limits are filled first because the enable flags below read them back as text.
  fldTempLow->setText(General(gBiz->LowLimitTemp(fRecord)));
  fldTempHigh->setText(General(gBiz->HighLimitTemp(fRecord)));
  fldRHLow->setText(General(gBiz->LowLimitRH(fRecord)));
  fldRHHigh->setText(General(gBiz->HighLimitRH(fRecord)));
  // Equal low and high limit texts mean that quantity's alarm is off. The gauge and texts are
  // hidden and "Alarm Disabled" is shown; for example, 0 and 0 disable the alarm.
  const bool t = fldTempLow->text() != fldTempHigh->text();
  const bool h = fldRHLow->text() != fldRHHigh->text();

  // Every editing control follows IsLocal.
  for (QWidget* w :
       std::initializer_list<QWidget*>{fldTxSerial, fldTxName, fldTempLow, fldTempHigh, fldRHLow, fldRHHigh,
                                       lbAlarmAddresses, btnAddAddress, btnCopyFrom, cbxSensorAlarmPersists})
    w->setEnabled(local);
  // The temperature status button needs only local and gate mode. The other alarm buttons also
  // need an occupied slot and enabled limits.
  btnAlarmStatusT->setVisible(local && gate);
  btnAlarmStatusT->setEnabled(local);
  btnAlarmTestT->setVisible(occupied && t && local && gate);
  btnAlarmClearT->setVisible(occupied && t && local && gate);
  // Clear is enabled only while an alarm id from a trigger is held.
  btnAlarmClearT->setEnabled(!fAlarmIdT.isEmpty());
  btnAlarmStatusRH->setVisible(occupied && h && local && gate);
  btnAlarmStatusRH->setEnabled(local);
  btnAlarmTestRH->setVisible(occupied && h && local && gate);
  btnAlarmClearRH->setVisible(occupied && h && local && gate);
  btnAlarmClearRH->setEnabled(!fAlarmIdRH.isEmpty());
  for (QWidget* w : std::initializer_list<QWidget*>{pbRangeT, lblScaleT, lblAlarmRangeT, lblAlarmStatusT})
    w->setVisible(occupied && t);
  lblDisabledT->setVisible(occupied && !t);
  for (QWidget* w : std::initializer_list<QWidget*>{pbRangeRH, lblScaleRH, lblAlarmRangeRH, lblAlarmStatusRH})
    w->setVisible(occupied && h);
  lblDisabledRH->setVisible(occupied && !h);
  // The humidity group is shown only for temperature-humidity transmitters.
  gbAlarmRH->setVisible(gBiz->IsTempHumidity(fRecord));

  fldTxSerial->setText(QString::number(fRecord.sn));
  if (occupied) {
    fldTxName->setText(QString::fromLatin1(fRecord.name, int(qstrnlen(fRecord.name, sizeof fRecord.name))));
    // A record whose noise byte is 0 has no measurements yet. Its gauges read "OK" and their scale
    // marks are hidden.
    const bool measured = fRecord.Noise != 0;
    if (measured) {
      // Signal colours: 8 dBm or less is red, 20 or more is green, and anything between is yellow.
      const int snr = fRecord.SNR;
      Show(pbSignal, 0, 60, snr, QString::number(snr) + QStringLiteral(" dBm"),
           snr <= 8 ? kRed : (snr >= 20 ? kGreen : kYellow));
      const int noise = gBiz->TxNoise(fRecord);
      // The caption comes from the raw byte, so a Noise of 150 reads "-106 dBm". Colours: -89 or
      // above is red, below -99 is green, and anything between is yellow.
      Show(pbTxNoise, -115, -55, noise, QStringLiteral("-") + QString::number(256 - fRecord.Noise) + " dBm",
           noise >= -89 ? kRed : (noise < -99 ? kGreen : kYellow));
    } else {
      pbSignal->setFormat(QStringLiteral("OK"));
      pbTxNoise->setFormat(QStringLiteral("OK"));
    }
    lblSignalMarks->setVisible(measured);
    lblNoiseMarks->setVisible(measured);
    if (t) {
      const bool volts = gBiz->IsVoltageCurrent(fRecord);
      const bool metric = gSondelSettings->Metric();
      // Voltage-current transmitters show volts against the first pair of limits. All others show
      // temperature in the unit that the Metric setting selects.
      const double value = volts ? gBiz->TxVoltage(fRecord) : gBiz->TxTemperature(fRecord, metric ? 1 : 2);
      const QString unit =
          volts ? QStringLiteral(" V") : (metric ? QStringLiteral(" \u00b0C") : QStringLiteral(" \u00b0F"));
      const double low = Number(fldTempLow->text()), high = Number(fldTempHigh->text());
      const TRangeBar bar = RangeBar(low, high, value, unit);
      Show(pbRangeT, bar.Min, bar.Max, bar.Value, bar.Caption, bar.Colour);
      // The scale shows the bar's ends converted back to units, so limits 20 and 30 give "17 ...
      // 33".
      lblScaleT->setText(General(bar.Min / 10.0) + QStringLiteral(" ... ") + General(bar.Max / 10.0));
      lblAlarmRangeT->setText(QStringLiteral("Alarm outside %1 to %2%3").arg(General(low), General(high), unit));
    }
    if (h) {
      const double low = Number(fldRHLow->text()), high = Number(fldRHHigh->text());
      const TRangeBar bar = RangeBar(low, high, gBiz->TxHumidity(fRecord), QStringLiteral(" %"));
      Show(pbRangeRH, bar.Min, bar.Max, bar.Value, bar.Caption, bar.Colour);
      lblScaleRH->setText(General(bar.Min / 10.0) + QStringLiteral(" ... ") + General(bar.Max / 10.0));
      lblAlarmRangeRH->setText(QStringLiteral("Alarm outside %1 to %2 %").arg(General(low), General(high)));
    }
    lblDeviceType->setText(gBiz->TxDeviceType(fRecord));
    lblDeviceStatus->setText(gBiz->TxStatusText(fRecord));
    // CRLF line breaks in the reading become LF for the label.
    lblTemperature->setText(gBiz->TxReadingText(fRecord, true).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  } else {
    fldTxName->clear();
    // A free slot gets empty gauges and texts.
    for (QProgressBar* bar : {pbSignal, pbTxNoise}) {
      bar->setFormat(QString());
      bar->setValue(bar->minimum());
    }
    lblDeviceType->clear();
    lblDeviceStatus->clear();
    lblTemperature->clear();
  }
  // Contacts and the persist time are stored per serial, so a free slot reads the ones stored
  // under 0.
  LoadContacts(gSondelSettings->SensorAlarmContacts(int(fRecord.sn)));
  SelectTimeLimit(cbxSensorAlarmPersists, gSondelSettings->SensorAlarmInterval(int(fRecord.sn)));
  UpdateContactButtons();
  // The menu is rebuilt on each refresh so that it leaves out this transmitter's current serial.
  RebuildCopyMenu();
}

void TframeTxConfig::LoadContacts(const QString& text) {
  lbAlarmAddresses->clear();
  // Empty parts are skipped, so "a;;b" split on ';' gives two entries.
  for (const QString& address : text.split(fSeparator, Qt::SkipEmptyParts)) lbAlarmAddresses->addItem(address);
}

void TframeTxConfig::UpdateContactButtons() {
  const bool selected = lbAlarmAddresses->currentRow() >= 0;
  btnRemoveAddress->setEnabled(selected);
  btnTestAddress->setEnabled(selected);
}

void TframeTxConfig::RebuildCopyMenu() {
  pmCopyFrom->clear();
  // Entry 0 copies the system contact list; each other entry copies a known sensor's list.
  pmCopyFrom->addAction(QStringLiteral("System Contact List"), this, [this] { CopyFrom(0); });
  QStringList names;
  gSondelSettings->GetKnownSensorList(names);
  for (const QString& name : std::as_const(names)) {
    bool ok = false;
    // The serial is read from the name after its first two characters, taking up to twelve. Names
    // that do not parse, read as 0, or give this transmitter's own serial get no entry.
    const int serial = name.mid(2, 12).toInt(&ok);
    if (!ok || serial == 0 || quint32(serial) == fRecord.sn) continue;
    // The serial is captured by value, so each action keeps its own.
    pmCopyFrom->addAction(QStringLiteral("Sensor ") + name, this, [this, serial] { CopyFrom(serial); });
  }
}

void TframeTxConfig::CopyFrom(int source) {
  const QString text = source == 0 ? gSondelSettings->AlarmAddresses() : gSondelSettings->SensorAlarmContacts(source);
  // An empty source leaves both the list and fChanged untouched.
  if (text.isEmpty()) return;
  // The separator follows the source: ';' for the system list and ',' for sensor lists.
  // SubmitChanges joins with this separator, so a copied list is saved in its source's form.
  fSeparator = source == 0 ? QLatin1Char(';') : QLatin1Char(',');
  LoadContacts(text);
  UpdateContactButtons();
  SetChanged();
}

void TframeTxConfig::AddAddress() {
  QString entry;
  // A cancelled or empty entry adds nothing.
  if (!InputQuery(QStringLiteral("Alarm E-mail Address"),
                  QStringLiteral("Enter an e-mail address that should be sent a message when an alarm condition is "
                                 "sensed\r\n\r\nfor example: alarms@example.com or night.shift@example.org"),
                  entry) ||
      entry.isEmpty())
    return;
  // The address is checked as typed and stored trimmed. Duplicates are not refused.
  if (!IsEmailAddress(entry)) {
    MessageDlg(QStringLiteral("\"") + entry + QStringLiteral("\" is not an e-mail address.\r\nNothing was added."),
               mtError, QMessageBox::Ok);
    return;
  }
  lbAlarmAddresses->addItem(entry.trimmed());
  SetStatusText(2, QStringLiteral("Address Added"));
  SetChanged();
}

void TframeTxConfig::RemoveAddress() {
  const int row = lbAlarmAddresses->currentRow();
  if (row < 0) return;
  // Only a Yes removes the entry.
  if (MessageDlg(QStringLiteral("Remove this entry?"), mtConfirmation, QMessageBox::Yes | QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  // takeItem hands the item over, so it must be deleted here.
  delete lbAlarmAddresses->takeItem(row);
  SetChanged();
  SetStatusText(2, QStringLiteral("Address Removed"));
  UpdateContactButtons();
}

void TframeTxConfig::TestAddress() {
  const QListWidgetItem* item = lbAlarmAddresses->currentItem();
  if (!item) return;
  // The test message is sent only after the operator confirms.
  if (MessageDlg(QStringLiteral("Send test message to ") + item->text(), mtConfirmation,
                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    SendTestAlarmAndReport(item->text());
}

void TframeTxConfig::DiscardEdits() {
  // fChanged is cleared before Refresh, which would otherwise return early and keep the typed
  // values.
  fChanged = false;
  TframeBase::DiscardEdits();
  // The stored limits are read back first: a complaint about the typed ones
  // must not stay beside them.
  Refresh(false);
  CheckLimits();
}

bool TframeTxConfig::CheckLimits() {
  // A flagged field gets a red border and the reason as its tooltip. An empty reason takes both
  // off.
  const auto mark = [](QLineEdit* edit, const QString& why) {
    edit->setStyleSheet(why.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid #c01010; }"));
    edit->setToolTip(why);
  };
  // All marks are cleared first, so only the current first problem stays marked.
  for (QLineEdit* edit : {fldTempLow, fldTempHigh, fldRHLow, fldRHHigh}) mark(edit, QString());
  lblLimitsError->clear();
  // The kind tests below use the record's port byte.
  const quint8 code = fRecord.port;
  struct TPair {
    QLineEdit* low;
    QLineEdit* high;
    bool bounded;
    double minimum, maximum;
    QString what;
  };
  // Temperature limits are in degrees C, as the sensor rules keep them.
  const bool red = gBiz->IsRedTemperature(code) || gBiz->IsTempHumidity(code);
  const bool blue = gBiz->IsBlueTemperature(code);
  // Temperature limits are bounded only for red, blue and temperature-humidity kinds: -85 to 20
  // for blue and -30 to 125 for the others. Humidity limits are always bounded to 0 to 100.
  const TPair pairs[] = {
      {fldTempLow, fldTempHigh, red || blue, blue ? -85.0 : -30.0, blue ? 20.0 : 125.0, QStringLiteral("Temperature")},
      {fldRHLow, fldRHHigh, true, 0.0, 100.0, QStringLiteral("Humidity")}};
  for (const TPair& pair : pairs) {
    // For a transmitter without humidity, equal (disabled) humidity limits are skipped. Different
    // ones are still checked.
    if (pair.low == fldRHLow && !gBiz->IsTempHumidity(code) && fldRHLow->text() == fldRHHigh->text()) continue;
    QString why;
    int field = 0;
    // field tells which edit is at fault: 0 means the low one, anything else the high one.
    if (!CheckLimitPair(pair.low->text(), pair.high->text(), pair.bounded, pair.minimum, pair.maximum, &why, &field)) {
      mark(field == 0 ? pair.low : pair.high, why);
      lblLimitsError->setText(pair.what + QStringLiteral(" alarm: ") + why);
      // Checking stops at the first failing pair, so at most one complaint is shown.
      return false;
    }
  }
  return true;
}

bool TframeTxConfig::SubmitChanges() {
  // Returns false and stores nothing when the settings are not local or nothing has changed.
  if (!gSondelSettings->IsLocal() || !fChanged) return false;
  if (!CheckLimits()) {
    // Nothing is stored: limits the engine cannot use would silence the alarm.
    SetStatusText(2, QStringLiteral("Settings Not Saved"));
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The destructor of this guard restores the cursor on every return path.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  bool ok = false;
  const uint serial = fldTxSerial->text().trimmed().toUInt(&ok);
  // A serial that does not parse counts as 0, which drops the transmitter.
  const uint newSerial = ok ? serial : 0;
  if (newSerial != fRecord.sn) {
    int number = 0;
    if (newSerial != 0) {
      fRecord.sn = newSerial;
      // The record is sent together with its slot, and the receiver page switches to the slot
      // number returned in number.
      gTcpClient->SendTransmitterCommand(ItemName(), QStringLiteral("add"), fRecord, fSlot, number);
      if (fReceiverPage) fReceiverPage->SelectTransmitterPage(number);
    } else {
      // The record keeps its old serial for the drop. The receiver page goes back to the summary
      // without that serial's row, and a reload follows the drop.
      fRecord.led = 0;
      gTcpClient->SendTransmitterCommand(ItemName(), QStringLiteral("drop"), fRecord, fSlot, number);
      if (fReceiverPage) fReceiverPage->SelectTransmitterPage(-qint64(fRecord.sn));
      gTcpClient->SendTransmitterCommand(ItemName(), QStringLiteral("reload"), fRecord, fSlot, number);
    }
  }
  // The settings below are keyed by this serial, which after an add is the new one.
  const int sn = int(fRecord.sn);
  gSondelSettings->SetSensorName(sn, fldTxName->text());
  // The record keeps at most 19 Latin-1 bytes, and the field is zeroed first so a shorter name
  // leaves no old bytes behind. For example, a 25-character name keeps its first 19 characters
  // here and stays whole in SensorName.
  const QByteArray name = fldTxName->text().toLatin1().left(19);
  std::memset(fRecord.name, 0, sizeof fRecord.name);
  std::memcpy(fRecord.name, name.constData(), size_t(name.size()));
  // The limits are stored in fRecord as numbers, with an empty field becoming 0.
  gBiz->SetLowLimitTemp(fRecord, Number(fldTempLow->text()));
  gBiz->SetHighLimitTemp(fRecord, Number(fldTempHigh->text()));
  gBiz->SetLowLimitRH(fRecord, Number(fldRHLow->text()));
  gBiz->SetHighLimitRH(fRecord, Number(fldRHHigh->text()));
  QStringList contacts;
  for (int i = 0; i < lbAlarmAddresses->count(); ++i) contacts << lbAlarmAddresses->item(i)->text();
  // The list is joined with the current separator, the same one LoadContacts split with.
  gSondelSettings->SetSensorAlarmContacts(sn, contacts.join(fSeparator));
  int minutes = 0;
  // The interval is stored only if the combo box holds a valid choice.
  if (SelectedTimeLimit(cbxSensorAlarmPersists, minutes)) gSondelSettings->SetSensorAlarmInterval(sn, minutes);
  fChanged = false;
  return true;
}

void TframeTxConfig::TriggerAlarm(bool humidity) {
  TXMLRPCAlarmSet call;
  call.FSID = gSondelSettings->AlarmgateSID();
  call.FSN = fldTxSerial->text();
  call.Fname = fldTxName->text();
  call.FRangeLo = Number(humidity ? fldRHLow->text() : fldTempLow->text());
  call.FRangeHi = Number(humidity ? fldRHHigh->text() : fldTempHigh->text());
  call.FCurrent = 10000;
  call.fAlertType = humidity ? xratHumidity : xratTemperature;
  call.FElapsedMinutes = gSondelSettings->AlarmInterval() + 10;
  const bool delivered = DeliverCall(call);
  // On delivery the returned alarm_id is kept for Clear, and Trigger is disabled until a query
  // finds no open alarm. A failed call forgets the id.
  QString& id = humidity ? fAlarmIdRH : fAlarmIdT;
  id = delivered ? call.GetTags(QStringLiteral("alarm_id")) : QString();
  if (delivered) (humidity ? btnAlarmTestRH : btnAlarmTestT)->setEnabled(false);
  (humidity ? lblAlarmStatusRH : lblAlarmStatusT)->setText(call.GetTags(QStringLiteral("msg")));
  // Refresh sets the Clear buttons' enabled state from the ids again, unless edits are pending.
  Refresh(false);
}

void TframeTxConfig::ClearAlarm(bool humidity) {
  TXMLRPCAlarmClear call;
  call.FSID = gSondelSettings->AlarmgateSID();
  call.FSN = fldTxSerial->text();
  call.FAlertType = humidity ? xratHumidity : xratTemperature;
  // The id is forgotten only when the clear is delivered, so Clear stays enabled after a failed
  // call.
  if (DeliverCall(call)) (humidity ? fAlarmIdRH : fAlarmIdT).clear();
  (humidity ? lblAlarmStatusRH : lblAlarmStatusT)->setText(call.GetTags(QStringLiteral("msg")));
  Refresh(false);
}

void TframeTxConfig::QueryAlarm(bool humidity) {
  // Queries are sent only in alarm gate mode.
  if (gSondelSettings->AlarmMode() != amAlarmGate) return;
  TXMLRPCAlarmQuery call;
  call.FSID = gSondelSettings->AlarmgateSID();
  call.FSN = fldTxSerial->text();
  call.FAlertType = humidity ? xratHumidity : xratTemperature;
  const bool delivered = DeliverCall(call);
  (humidity ? lblAlarmStatusRH : lblAlarmStatusT)
      ->setText((delivered ? QStringLiteral("OK : ") : QStringLiteral("ERROR : ")) +
                call.GetTags(QStringLiteral("msg")));
  // A delivered answer without an alarm id means no alarm is open, which allows a trigger.
  if (delivered && call.GetTags(QStringLiteral("alarm_id")).isEmpty())
    (humidity ? btnAlarmTestRH : btnAlarmTestT)->setEnabled(true);
  Refresh(false);
}

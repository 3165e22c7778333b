/*
 * Maps each property of the settings object to a named value and its default through the generic
 * integer, boolean, string, float and protected-string accessors, so storage and lookup happen in
 * those accessors. Enumerated settings are stored as integers and cast back as stored.
 * Per-transmitter values share the prefix from TxSection, so their names carry a subkey path. The
 * account setters refuse control characters and the protected setters pass on their store's
 * result, while the other setters return nothing.
 */
#include "common/sondelsettings.h"
#include "platform/secretmemory.h"

// One getter and one setter per setting, each with its key and default.

namespace {

// Builds a value name from a Latin-1 C string; every name used in this file is plain ASCII.
QString K(const char* name) { return QString::fromLatin1(name); }

}  // namespace

// The stored integer is cast to the enum as it is, with aaMove as the default.
TRfArchiveAction TRfConfiguration::ArchiveMoveOrCopy() const {
  return TRfArchiveAction(GetIntegerValue(K("ArchiveMoveOrCopy"), aaMove));
}
// Writes the enum's underlying integer, the form the getter casts back.
void TRfConfiguration::SetArchiveMoveOrCopy(TRfArchiveAction value) {
  SetIntegerValue(K("ArchiveMoveOrCopy"), int(value));
}

bool TRfConfiguration::AlarmMaster() const { return GetBooleanValue(K("AlarmMaster"), true); }
void TRfConfiguration::SetAlarmMaster(bool value) { SetBooleanValue(K("AlarmMaster"), value); }

TAlarmMode TRfConfiguration::AlarmMode() const { return TAlarmMode(GetIntegerValue(K("AlarmMode"), amSMTP)); }
void TRfConfiguration::SetAlarmMode(TAlarmMode value) { SetIntegerValue(K("AlarmMode"), int(value)); }

QString TRfConfiguration::SummaryColumns() const { return GetStringValue(K("SummaryColumns"), QString()); }
void TRfConfiguration::SetSummaryColumns(const QString& value) { SetStringValue(K("SummaryColumns"), value); }

// Empty by default, and then DataPath falls back to DocsPath.
QString TRfConfiguration::ArchivePath() const { return GetStringValue(K("ArchivePath"), QString()); }
void TRfConfiguration::SetArchivePath(const QString& value) { SetStringValue(K("ArchivePath"), value); }

QString TRfConfiguration::NetworkAddresses() const { return GetStringValue(K("NetworkAddresses"), QString()); }
void TRfConfiguration::SetNetworkAddresses(const QString& value) { SetStringValue(K("NetworkAddresses"), value); }

// Stored under "DebugSound", not under the property's own name.
bool TRfConfiguration::SoundSetting() const { return GetBooleanValue(K("DebugSound"), false); }
void TRfConfiguration::SetSoundSetting(bool value) { SetBooleanValue(K("DebugSound"), value); }

// Stored under "MetricMeasurement", with metric as the default.
bool TRfConfiguration::Metric() const { return GetBooleanValue(K("MetricMeasurement"), true); }
void TRfConfiguration::SetMetric(bool value) { SetBooleanValue(K("MetricMeasurement"), value); }

bool TRfConfiguration::ShowSplash() const { return GetBooleanValue(K("ShowSplash"), true); }
void TRfConfiguration::SetShowSplash(bool value) { SetBooleanValue(K("ShowSplash"), value); }

bool TRfConfiguration::ShowChartNavBar() const { return GetBooleanValue(K("ShowChartNavBar"), true); }
void TRfConfiguration::SetShowChartNavBar(bool value) { SetBooleanValue(K("ShowChartNavBar"), value); }

QString TRfConfiguration::ArchiveUserId() const { return GetStringValue(K("ArchiveUserId"), QString()); }
// Account names go to the system's logon as they stand: one holding a zero
// or control character is refused (false), not stored cut or changed.
bool TRfConfiguration::SetArchiveUserId(const QString& value) {
  if (HasControlCharacters(value)) return false;
  SetStringValue(K("ArchiveUserId"), value);
  return true;
}

// Read through the protected accessor. The setter returns SetProtectedStringValue's result, unlike
// the plain setters, which return nothing.
QString TRfConfiguration::ArchiveUserPass() const { return GetProtectedStringValue(K("ArchiveUserPass"), QString()); }
bool TRfConfiguration::SetArchiveUserPass(const QString& value) {
  return SetProtectedStringValue(K("ArchiveUserPass"), value);
}

QString TRfConfiguration::ArchiveUserDomain() const { return GetStringValue(K("ArchiveUserDomain"), QString()); }
bool TRfConfiguration::SetArchiveUserDomain(const QString& value) {
  // Same rule as the user name: a domain with a control character is refused, and nothing is
  // stored.
  if (HasControlCharacters(value)) return false;
  SetStringValue(K("ArchiveUserDomain"), value);
  return true;
}

// Defaults to "localhost", so IsLocal holds until another address is set.
QString TRfConfiguration::ServiceIP() const { return GetStringValue(K("ServiceIP"), QStringLiteral("localhost")); }
void TRfConfiguration::SetServiceIP(const QString& value) { SetStringValue(K("ServiceIP"), value); }

// Holds one entry per line, each followed by CR LF as ManageRemoveServerList writes it;
// ServerHistory splits it back.
QString TRfConfiguration::ServiceIPHistory() const { return GetStringValue(K("ServiceIPHistory"), QString()); }
void TRfConfiguration::SetServiceIPHistory(const QString& value) { SetStringValue(K("ServiceIPHistory"), value); }

// Defaults to 160 when no value is found.
int TRfConfiguration::SplitterSetting() const { return GetIntegerValue(K("SplitterSetting"), 160); }
void TRfConfiguration::SetSplitterSetting(int value) { SetIntegerValue(K("SplitterSetting"), value); }

int TRfConfiguration::InstalledVersion() const { return GetIntegerValue(K("InstalledVersion"), 1); }
void TRfConfiguration::SetInstalledVersion(int value) { SetIntegerValue(K("InstalledVersion"), value); }

// Kept under the short name "AGSID". The line-based alarm calls send it as the envelope's
// subscriber unless a call sets its own.
QString TRfConfiguration::AlarmgateSID() const { return GetStringValue(K("AGSID"), QString()); }
void TRfConfiguration::SetAlarmgateSID(const QString& value) { SetStringValue(K("AGSID"), value); }

// Kept under "AGPass". TNvXMLRPCYAML::SubmitRequest uses it as the crypto key unless the call has
// its own passcode.
QString TRfConfiguration::AlarmgatePass() const { return GetProtectedStringValue(K("AGPass"), QString()); }
bool TRfConfiguration::SetAlarmgatePass(const QString& value) { return SetProtectedStringValue(K("AGPass"), value); }

// The server list is stored as one text, and kDefaultAlarmServer applies when it is unset. Deliver
// splits it with SplitDelimitedList and uses the first entry when no host is given.
QString TRfConfiguration::AlarmgateServers() const {
  return GetStringValue(K("AGServers"), QString::fromLatin1(kDefaultAlarmServer));
}
void TRfConfiguration::SetAlarmgateServers(const QString& value) { SetStringValue(K("AGServers"), value); }

int TRfConfiguration::AlarmgateBeaconRate() const { return GetIntegerValue(K("AGBeaconRate"), 60); }
void TRfConfiguration::SetAlarmgateBeaconRate(int value) { SetIntegerValue(K("AGBeaconRate"), value); }

QString TRfConfiguration::AlarmgateBeaconName() const { return GetStringValue(K("AGBeaconName"), QString()); }
void TRfConfiguration::SetAlarmgateBeaconName(const QString& value) { SetStringValue(K("AGBeaconName"), value); }

QString TRfConfiguration::AlarmAddresses() const { return GetStringValue(K("AlarmAddresses"), QString()); }
void TRfConfiguration::SetAlarmAddresses(const QString& value) { SetStringValue(K("AlarmAddresses"), value); }

QString TRfConfiguration::AlarmSMTPHost() const { return GetStringValue(K("SMTPHost"), QString()); }
void TRfConfiguration::SetAlarmSMTPHost(const QString& value) { SetStringValue(K("SMTPHost"), value); }

int TRfConfiguration::AlarmInterval() const { return GetIntegerValue(K("AlarmInterval"), 0); }
void TRfConfiguration::SetAlarmInterval(int value) { SetIntegerValue(K("AlarmInterval"), value); }

bool TRfConfiguration::AlarmRepeat() const { return GetBooleanValue(K("AlarmRepeat"), true); }
void TRfConfiguration::SetAlarmRepeat(bool value) { SetBooleanValue(K("AlarmRepeat"), value); }

bool TRfConfiguration::SystemAlarms() const { return GetBooleanValue(K("SystemAlarms"), false); }
void TRfConfiguration::SetSystemAlarms(bool value) { SetBooleanValue(K("SystemAlarms"), value); }

int TRfConfiguration::SystemPort() const { return GetIntegerValue(K("SystemPort"), 2112); }
void TRfConfiguration::SetSystemPort(int value) { SetIntegerValue(K("SystemPort"), value); }

QString TRfConfiguration::NodecaseUser() const {
  return GetStringValue(K("NodecaseUser"), QStringLiteral("RFnodecase"));
}
void TRfConfiguration::SetNodecaseUser(const QString& value) { SetStringValue(K("NodecaseUser"), value); }

bool TRfConfiguration::SingleAlarms() const { return GetBooleanValue(K("SingleAlarms"), false); }
void TRfConfiguration::SetSingleAlarms(bool value) { SetBooleanValue(K("SingleAlarms"), value); }

QString TRfConfiguration::AlarmSenderAddress() const { return GetStringValue(K("AlarmSenderAddress"), QString()); }
void TRfConfiguration::SetAlarmSenderAddress(const QString& value) { SetStringValue(K("AlarmSenderAddress"), value); }

// Stored under "ChartSplitterPos".
int TRfConfiguration::ChartSplitter() const { return GetIntegerValue(K("ChartSplitterPos"), 504); }
void TRfConfiguration::SetChartSplitter(int value) { SetIntegerValue(K("ChartSplitterPos"), value); }

int TRfConfiguration::LiveViewInterval() const { return GetIntegerValue(K("LiveViewInterval"), 0); }
void TRfConfiguration::SetLiveViewInterval(int value) { SetIntegerValue(K("LiveViewInterval"), value); }

bool TRfConfiguration::ReportQualitySummary() const { return GetBooleanValue(K("ReportQualitySummary"), false); }
void TRfConfiguration::SetReportQualitySummary(bool value) { SetBooleanValue(K("ReportQualitySummary"), value); }

double TRfConfiguration::ReportMktActivation() const { return GetFloatValue(K("ReportMktActivation"), 10000.0); }
void TRfConfiguration::SetReportMktActivation(double value) { SetFloatValue(K("ReportMktActivation"), value); }

int TRfConfiguration::ReportLogInterval() const { return GetIntegerValue(K("ReportLogInterval"), 1); }
void TRfConfiguration::SetReportLogInterval(int value) { SetIntegerValue(K("ReportLogInterval"), value); }

QString TRfConfiguration::ReportPaper() const { return GetStringValue(K("ReportPaper"), QString()); }
void TRfConfiguration::SetReportPaper(const QString& value) { SetStringValue(K("ReportPaper"), value); }

// --- per transmitter ---

QString TRfConfiguration::TxSection(int serial) { return QStringLiteral("Tx") + QString::number(serial); }

QString TRfConfiguration::SensorAlarmContacts(int serial) const {
  // The getter and setter build the same "Tx<serial>\Contacts" name, so a value written for one
  // serial is read back only for that serial.
  return GetStringValue(TxSection(serial) + QStringLiteral("\\Contacts"), QString());
}
void TRfConfiguration::SetSensorAlarmContacts(int serial, const QString& value) {
  SetStringValue(TxSection(serial) + QStringLiteral("\\Contacts"), value);
}

int TRfConfiguration::SensorAlarmInterval(int serial) const {
  return GetIntegerValue(TxSection(serial) + QStringLiteral("\\Interval"), 0);
}
void TRfConfiguration::SetSensorAlarmInterval(int serial, int value) {
  SetIntegerValue(TxSection(serial) + QStringLiteral("\\Interval"), value);
}

// An unset limit reads as 0.0, the same as a limit stored as zero.
double TRfConfiguration::LowLimitTemp(int serial) const {
  return GetFloatValue(TxSection(serial) + QStringLiteral("\\LowTemp"), 0.0);
}
void TRfConfiguration::SetLowLimitTemp(int serial, double value) {
  SetFloatValue(TxSection(serial) + QStringLiteral("\\LowTemp"), value);
}

double TRfConfiguration::HighLimitTemp(int serial) const {
  return GetFloatValue(TxSection(serial) + QStringLiteral("\\HighTemp"), 0.0);
}
void TRfConfiguration::SetHighLimitTemp(int serial, double value) {
  SetFloatValue(TxSection(serial) + QStringLiteral("\\HighTemp"), value);
}

// LowRH and HighRH are separate values from the temperature limits, with the same 0.0 default.
double TRfConfiguration::LowLimitRH(int serial) const {
  return GetFloatValue(TxSection(serial) + QStringLiteral("\\LowRH"), 0.0);
}
void TRfConfiguration::SetLowLimitRH(int serial, double value) {
  SetFloatValue(TxSection(serial) + QStringLiteral("\\LowRH"), value);
}

double TRfConfiguration::HighLimitRH(int serial) const {
  return GetFloatValue(TxSection(serial) + QStringLiteral("\\HighRH"), 0.0);
}
void TRfConfiguration::SetHighLimitRH(int serial, double value) {
  SetFloatValue(TxSection(serial) + QStringLiteral("\\HighRH"), value);
}

// Writes the name under "Tx<serial>\Name", like the other per-transmitter values.
void TRfConfiguration::SetSensorName(int serial, const QString& value) {
  SetStringValue(TxSection(serial) + QStringLiteral("\\Name"), value);
}

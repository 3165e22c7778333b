#pragma once
// The settings store shared by every program of the suite. Values are kept
// in the registry under "\Software\Nordvane\Sondel" or in "sondel.ini" in the
// program folder, as the key "SettingsMode" of section "System" of that file
// says (read again on every access). Keys are "Section\Name" or "Name".

#include "common/sondeldevconst.h"
#include "platform/daynumber.h"
#include "platform/registry.h"

#include <QString>
#include <QStringList>

enum TRfSettingsMode : int { smNone, smReg, smIni };
enum TRfArchiveAction : int { aaNone, aaMove, aaCopy };

// Address of the maker's web alarm server, the default of "AGServers".
inline constexpr char kDefaultAlarmServer[] = "https://alarmgate.nordvane.example";

// Longest text a protected setting holds: its coded form must fit the
// 255-character buffer the stored value is read into.
inline constexpr int kMaxProtectedLength = 178;

class TRfConfiguration {
 public:
  TRfConfiguration();
  ~TRfConfiguration();
  TRfConfiguration(const TRfConfiguration&) = delete;
  TRfConfiguration& operator=(const TRfConfiguration&) = delete;

  // --- generic accessors (key "Section\Name" or "Name") ---
  QString GetStringValue(const QString& key, const QString& def) const;
  void SetStringValue(const QString& key, const QString& value);
  int GetIntegerValue(const QString& key, int def) const;
  void SetIntegerValue(const QString& key, int value);
  double GetFloatValue(const QString& key, double def) const;
  void SetFloatValue(const QString& key, double value);
  bool GetBooleanValue(const QString& key, bool def) const;
  void SetBooleanValue(const QString& key, bool value);
  QString GetProtectedStringValue(const QString& key, const QString& def) const;
  // Refuses (returns false, stores nothing) a value it could not give back
  // unchanged: see ProtectedValueError.
  bool SetProtectedStringValue(const QString& key, const QString& value);
  // Why a value cannot be stored protected; empty when it can.
  static QString ProtectedValueError(const QString& value);

  TRfSettingsMode GetSettingsMode() const;
  bool UsesRegistry() const { return GetSettingsMode() == smReg; }

  // --- one reader and writer per type and place (section, then name) ---
  QString GetStringValueRegistry(const QString& section, const QString& name, const QString& def) const;
  void SetStringValueRegistry(const QString& section, const QString& name, const QString& value);
  int GetIntegerValueRegistry(const QString& section, const QString& name, int def) const;
  void SetIntegerValueRegistry(const QString& section, const QString& name, int value);
  double GetFloatValueRegistry(const QString& section, const QString& name, double def) const;
  void SetFloatValueRegistry(const QString& section, const QString& name, double value);
  bool GetBooleanValueRegistry(const QString& section, const QString& name, bool def) const;
  void SetBooleanValueRegistry(const QString& section, const QString& name, bool value);

  QString GetStringValueINI(const QString& section, const QString& name, const QString& def) const;
  void SetStringValueINI(const QString& section, const QString& name, const QString& value);
  int GetIntegerValueINI(const QString& section, const QString& name, int def) const;
  void SetIntegerValueINI(const QString& section, const QString& name, int value);
  double GetFloatValueINI(const QString& section, const QString& name, double def) const;
  void SetFloatValueINI(const QString& section, const QString& name, double value);
  bool GetBooleanValueINI(const QString& section, const QString& name, bool def) const;
  void SetBooleanValueINI(const QString& section, const QString& name, bool value);

  // --- named properties ---
  int LastActivePage() const;  // always the current user's registry
  void SetLastActivePage(int value);
  int LogChangeRate() const;  // always the machine registry
  void SetLogChangeRate(int value);
  QString DocsPath() const;  // always the machine registry
  void SetDocsPath(const QString& value);
  TRfArchiveAction ArchiveMoveOrCopy() const;
  void SetArchiveMoveOrCopy(TRfArchiveAction value);
  bool AlarmMaster() const;
  void SetAlarmMaster(bool value);
  TAlarmMode AlarmMode() const;
  void SetAlarmMode(TAlarmMode value);
  QString LogsPath() const;  // always with a trailing separator
  void SetLogsPath(const QString& value);
  QString SummaryColumns() const;
  void SetSummaryColumns(const QString& value);
  QString ArchivePath() const;
  void SetArchivePath(const QString& value);
  QString NetworkAddresses() const;
  void SetNetworkAddresses(const QString& value);
  bool SoundSetting() const;
  void SetSoundSetting(bool value);
  bool Metric() const;
  void SetMetric(bool value);
  bool ShowSplash() const;
  void SetShowSplash(bool value);
  bool ShowChartNavBar() const;
  void SetShowChartNavBar(bool value);
  QString ArchiveUserId() const;
  bool SetArchiveUserId(const QString& value);  // false: a zero or control character
  QString ArchiveUserPass() const;
  bool SetArchiveUserPass(const QString& value);
  QString ArchiveUserDomain() const;
  bool SetArchiveUserDomain(const QString& value);  // false: a zero or control character
  QString ServiceIP() const;
  void SetServiceIP(const QString& value);
  QString ServiceIPHistory() const;  // CR LF separated lines
  void SetServiceIPHistory(const QString& value);
  int SplitterSetting() const;
  void SetSplitterSetting(int value);
  int InstalledVersion() const;
  void SetInstalledVersion(int value);
  QString AlarmgateSID() const;
  void SetAlarmgateSID(const QString& value);
  QString AlarmgatePass() const;
  bool SetAlarmgatePass(const QString& value);
  QString AlarmgateServers() const;
  void SetAlarmgateServers(const QString& value);
  int AlarmgateBeaconRate() const;
  void SetAlarmgateBeaconRate(int value);
  QString AlarmgateBeaconName() const;
  void SetAlarmgateBeaconName(const QString& value);
  QString AlarmAddresses() const;
  void SetAlarmAddresses(const QString& value);
  QString AlarmSMTPHost() const;
  void SetAlarmSMTPHost(const QString& value);
  int AlarmInterval() const;
  void SetAlarmInterval(int value);
  bool AlarmRepeat() const;
  void SetAlarmRepeat(bool value);
  bool SystemAlarms() const;
  void SetSystemAlarms(bool value);
  int SystemPort() const;
  void SetSystemPort(int value);
  QString NodecaseUser() const;
  void SetNodecaseUser(const QString& value);
  bool SingleAlarms() const;
  void SetSingleAlarms(bool value);
  QString AlarmSenderAddress() const;
  void SetAlarmSenderAddress(const QString& value);
  int ChartSplitter() const;
  void SetChartSplitter(int value);
  int LiveViewInterval() const;
  void SetLiveViewInterval(int value);
  // The monthly report's quality summary pages: on or off, the activation
  // (ΔH/R in kelvin) of its mean kinetic temperature and the logging interval
  // in minutes its completeness expects.
  bool ReportQualitySummary() const;
  void SetReportQualitySummary(bool value);
  double ReportMktActivation() const;
  void SetReportMktActivation(double value);
  int ReportLogInterval() const;
  void SetReportLogInterval(int value);
  // The report's paper, "A4" or "Letter"; empty: the locale's.
  QString ReportPaper() const;
  void SetReportPaper(const QString& value);

  // Per transmitter: section "Tx" + serial number.
  QString SensorAlarmContacts(int serial) const;
  void SetSensorAlarmContacts(int serial, const QString& value);
  int SensorAlarmInterval(int serial) const;
  void SetSensorAlarmInterval(int serial, int value);
  void SetSensorName(int serial, const QString& value);  // write only
  double LowLimitTemp(int serial) const;
  void SetLowLimitTemp(int serial, double value);
  double HighLimitTemp(int serial) const;
  void SetHighLimitTemp(int serial, double value);
  double LowLimitRH(int serial) const;
  void SetLowLimitRH(int serial, double value);
  double HighLimitRH(int serial) const;
  void SetHighLimitRH(int serial, double value);
  static QString TxSection(int serial);

  // --- paths ---
  QString GetApplicationPath() const;
  QString IniFileName() const;  // "sondel.ini" in the program folder
  QString GetMyDocsPath() const;
  QString GetSafeDocsPath() const;
  QString SessionDataPath() const { return fSessionDataPath; }
  void SetSessionDataPath(const QString& value) { fSessionDataPath = value; }
  QString DataPath() const;

  // --- service address ---
  bool IsLocal() const;
  bool IsNetworked() const { return !IsLocal(); }
  // Puts the address at the top of the history (at most six, no duplicates).
  void ManageRemoveServerList(const QString& address);
  QStringList ServerHistory() const;  // ServiceIPHistory as a list

  // --- web receivers (machine registry, whatever the mode) ---
  int GetReceiversWeb(QStringList& list) const;
  bool AddReceiversWeb(const QString& serial, const QString& address);
  void GetSectionValueList(const QString& section, QStringList& list) const;

  // Subkeys of the base key, without "ReceiversWeb"; 0 and the list untouched
  // when the base key cannot be opened.
  int GetKnownSensorList(QStringList& list) const;

  // --- data file names ---
  // fileType 1 ".drf", 2 ".drc", others no extension. The flat name when
  // that file exists, otherwise the name inside the "YYYY-MM" month folder.
  QString GetLogFilename(int fileType, const QString& name, TDateTime date, const QString& path) const;
  QString GetFilenameFromJulian(int year, int dayOfYear, const QString& path, const QString& name) const;

 private:
  static void SplitKey(const QString& key, QString& section, QString& name);
  // Splits the key and says where it lives now: true for the registry (an
  // empty section is the base key), false for the INI file ("Desktop" for an
  // empty section).
  bool Locate(const QString& key, QString& section, QString& name) const;
  // The generic accessors: the storage mode picks the layer.
  template <class T>
  T GetValue(const QString& key, const T& def) const;
  template <class T>
  void SetValue(const QString& key, const T& value);
  QString ReadFixedString(THive hive, const QString& name, const QString& legacySubkey, const QString& def) const;
  int ReadFixedInteger(THive hive, const QString& name, const QString& legacySubkey, int def) const;

  QString fSessionDataPath;
  mutable TRegistry fRegistry;
  QString fStoreKey;
};

extern TRfConfiguration* gSondelSettings;

// Creates gSondelSettings for the lifetime of the scope (program main, test
// fixture); a nested scope hides the outer instance and gives it back.
class TSondelSettingsScope {
 public:
  TSondelSettingsScope();
  ~TSondelSettingsScope();
  TSondelSettingsScope(const TSondelSettingsScope&) = delete;
  TSondelSettingsScope& operator=(const TSondelSettingsScope&) = delete;

 private:
  TRfConfiguration* fPrevious;
};

// Adds a trailing separator in the style the path already uses ("\" for a
// path written with backslashes only, "/" otherwise).
QString IncludeTrailingSeparator(const QString& path);

/*
 * Holds the table of named settings reached by show and put. Each entry ties a name and a value
 * kind to a getter and a setter lambda on TRfConfiguration. The macros build an entry from the
 * property's name, reading with Name() and writing with SetName(), converting the QVariant to the
 * setter's type. The table is a function-local static built on first use, so the pointers
 * FindProperty returns stay valid afterwards. Indexed entries pass the transmitter serial to the
 * accessor, and the other entries ignore it.
 */
#include "tools/settings/propertytable.h"

#include <vector>

namespace {

using S = TRfConfiguration;

// #Name makes the name string and Set##Name pastes the setter's name, so SONDEL_TEXT(DocsPath)
// gives "DocsPath" with s.DocsPath() and s.SetDocsPath(v.toString()).
#define SONDEL_TEXT(Name)                                                                         \
  TPropertyEntry {                                                                                \
    QStringLiteral(#Name), TValueKind::Text, false, [](S& s, int) { return QVariant(s.Name()); }, \
        [](S& s, int, const QVariant& v) { s.Set##Name(v.toString()); }                           \
  }
// The Protected kind is what lets put read a "-" value from standard input and run the
// protected-value check.
#define SONDEL_PROTECTED(Name)                                                                         \
  TPropertyEntry {                                                                                     \
    QStringLiteral(#Name), TValueKind::Protected, false, [](S& s, int) { return QVariant(s.Name()); }, \
        [](S& s, int, const QVariant& v) { s.Set##Name(v.toString()); }                                \
  }
// The cast makes the QVariant hold an int whatever integer type the getter returns.
#define SONDEL_INT(Name)                                                                                  \
  TPropertyEntry {                                                                                        \
    QStringLiteral(#Name), TValueKind::Integer, false, [](S& s, int) { return QVariant(int(s.Name())); }, \
        [](S& s, int, const QVariant& v) { s.Set##Name(v.toInt()); }                                      \
  }
#define SONDEL_FLOAT(Name)                                                                         \
  TPropertyEntry {                                                                                 \
    QStringLiteral(#Name), TValueKind::Float, false, [](S& s, int) { return QVariant(s.Name()); }, \
        [](S& s, int, const QVariant& v) { s.Set##Name(v.toDouble()); }                            \
  }
// Enum settings are shown and put as integers: the getter casts to int, and the setter casts the
// parsed int to Type.
#define SONDEL_ENUM(Name, Type)                                                                           \
  TPropertyEntry {                                                                                        \
    QStringLiteral(#Name), TValueKind::Integer, false, [](S& s, int) { return QVariant(int(s.Name())); }, \
        [](S& s, int, const QVariant& v) { s.Set##Name(Type(v.toInt())); }                                \
  }
#define SONDEL_BOOL(Name)                                                                            \
  TPropertyEntry {                                                                                   \
    QStringLiteral(#Name), TValueKind::Boolean, false, [](S& s, int) { return QVariant(s.Name()); }, \
        [](S& s, int, const QVariant& v) { s.Set##Name(v.toBool()); }                                \
  }
#define SONDEL_TX(Name, Kind, Conv)                                                                           \
  TPropertyEntry {                                                                                            \
    QStringLiteral(#Name), TValueKind::Kind, true, [](S& s, int serial) { return QVariant(s.Name(serial)); }, \
        [](S& s, int serial, const QVariant& v) { s.Set##Name(serial, v.Conv()); }                            \
  }

const std::vector<TPropertyEntry>& Table() {
  // The table's order is the order the properties command lists. SensorName has no getter, so it
  // is write-only, and DataPath has no setter, so it is read-only.
  static const std::vector<TPropertyEntry> table = {
      SONDEL_INT(LastActivePage),
      SONDEL_INT(LogChangeRate),
      SONDEL_TEXT(DocsPath),
      SONDEL_ENUM(ArchiveMoveOrCopy, TRfArchiveAction),
      SONDEL_BOOL(AlarmMaster),
      SONDEL_ENUM(AlarmMode, TAlarmMode),
      SONDEL_TEXT(LogsPath),
      SONDEL_TEXT(SummaryColumns),
      SONDEL_TEXT(ArchivePath),
      SONDEL_TEXT(NetworkAddresses),
      SONDEL_BOOL(SoundSetting),
      SONDEL_BOOL(Metric),
      SONDEL_BOOL(ShowSplash),
      SONDEL_BOOL(ShowChartNavBar),
      SONDEL_TEXT(ArchiveUserId),
      SONDEL_PROTECTED(ArchiveUserPass),
      SONDEL_TEXT(ArchiveUserDomain),
      SONDEL_TEXT(ServiceIP),
      SONDEL_TEXT(ServiceIPHistory),
      SONDEL_INT(SplitterSetting),
      SONDEL_INT(InstalledVersion),
      SONDEL_TEXT(AlarmgateSID),
      SONDEL_PROTECTED(AlarmgatePass),
      SONDEL_TEXT(AlarmgateServers),
      SONDEL_INT(AlarmgateBeaconRate),
      SONDEL_TEXT(AlarmgateBeaconName),
      SONDEL_TEXT(AlarmAddresses),
      SONDEL_TEXT(AlarmSMTPHost),
      SONDEL_INT(AlarmInterval),
      SONDEL_BOOL(AlarmRepeat),
      SONDEL_BOOL(SystemAlarms),
      SONDEL_INT(SystemPort),
      SONDEL_TEXT(NodecaseUser),
      SONDEL_BOOL(SingleAlarms),
      SONDEL_TEXT(AlarmSenderAddress),
      SONDEL_INT(ChartSplitter),
      SONDEL_INT(LiveViewInterval),
      SONDEL_BOOL(ReportQualitySummary),
      SONDEL_FLOAT(ReportMktActivation),
      SONDEL_INT(ReportLogInterval),
      SONDEL_TEXT(ReportPaper),
      SONDEL_TX(SensorAlarmContacts, Text, toString),
      SONDEL_TX(SensorAlarmInterval, Integer, toInt),
      SONDEL_TX(LowLimitTemp, Float, toDouble),
      SONDEL_TX(HighLimitTemp, Float, toDouble),
      SONDEL_TX(LowLimitRH, Float, toDouble),
      SONDEL_TX(HighLimitRH, Float, toDouble),
      TPropertyEntry{QStringLiteral("SensorName"),
                     TValueKind::Text,
                     true,
                     {},
                     [](S& s, int serial, const QVariant& v) { s.SetSensorName(serial, v.toString()); }},
      TPropertyEntry{
          QStringLiteral("DataPath"), TValueKind::Text, false, [](S& s, int) { return QVariant(s.DataPath()); }, {}},
  };
  return table;
}

#undef SONDEL_TEXT
#undef SONDEL_PROTECTED
#undef SONDEL_INT
#undef SONDEL_FLOAT
#undef SONDEL_ENUM
#undef SONDEL_BOOL
#undef SONDEL_TX

}  // namespace

// This is a linear scan that ignores case and returns the first match, so "lowlimittemp" finds
// LowLimitTemp.
const TPropertyEntry* FindProperty(const QString& name) {
  for (const TPropertyEntry& e : Table())
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

QStringList PropertyNames() {
  QStringList names;
  // Indexed names are listed in their show and put form, for example "LowLimitTemp:SERIAL".
  for (const TPropertyEntry& e : Table()) names << (e.indexed ? e.name + QStringLiteral(":SERIAL") : e.name);
  return names;
}

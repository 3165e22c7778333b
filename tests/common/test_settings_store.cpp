/*
 * Tests the settings store returned by Store() in both storage modes. The cases cover reading the
 * mode from section System of sondel.ini, where each key lands, which settings ignore the mode,
 * fallback to legacy subkeys, and the default and key of every named property. They also cover
 * mistyped values, the INI float format, and nesting of the global settings scope. Stored looks a
 * key up directly in the registry or the INI file, bypassing the getters, so a test confirms the
 * storage place as well as the round trip.
 */
#include "tests/common/settings_fixture.h"

#include "platform/textformat.h"

#include "common/inifile.h"

#include <functional>

namespace {

class StoreTest : public SettingsFixture {
 protected:
  // Splits "Section\Name" at the first backslash. For "Tx42\LowTemp" the section is "Tx42" and the
  // name is "LowTemp". Without a backslash, slash is -1, mid(0) is the whole key, and the empty
  // section becomes "Desktop" in the INI file or the base key kBase in the registry.
  bool Stored(const QString& key, bool ini) {
    const qsizetype slash = key.indexOf(u'\\');
    const QString section = slash < 0 ? QString() : key.left(slash);
    const QString name = key.mid(slash + 1);
    if (ini) return TIniFile(AppFile("sondel.ini")).ValueExists(section.isEmpty() ? "Desktop" : section, name);
    return RegHasValue(gHiveRootSystem, section.isEmpty() ? kBase : kBase + u'\\' + section, name);
  }
};

// No file, or mode 1, means the registry. Mode 2 means INI and 0 means smNone. An unknown 7 is
// kept as it is, and the key name matches in any case. Only section System is read.
TEST_F(StoreTest, StorageModeComesFromTheIniFile) {
  const struct {
    const char* ini;  // nullptr: no file
    TRfSettingsMode mode;
    bool registry;
  } cases[] = {
      {nullptr, smReg, true},
      {"[System]\r\nSettingsMode=1\r\n", smReg, true},
      {"[System]\r\nSettingsMode=2\r\n", smIni, false},
      {"[System]\r\nSettingsMode=0\r\n", smNone, false},
      {"[System]\r\nsettingsmode=7\r\n", TRfSettingsMode(7), false},
      {"[Desktop]\r\nSettingsMode=2\r\n", smReg, true},  // only section System counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "(none)");
    // The file is removed first so that the previous case's file cannot leak into this one.
    QFile::remove(AppFile("sondel.ini"));
    if (c.ini) WriteFile(AppFile("sondel.ini"), c.ini);
    EXPECT_EQ(Store().GetSettingsMode(), c.mode);
    EXPECT_EQ(Store().UsesRegistry(), c.registry);
  }
}

// The shipped file under "redist" is taken up when there is no local file.
TEST_F(StoreTest, ShippedIniIsCopiedOnceAndNeverOverwrites) {
  WriteFile(AppFile("redist/sondel.ini"), "[System]\r\nSettingsMode=2\r\n[Desktop]\r\nServiceIP=shipped\r\n");
  EXPECT_EQ(Store().GetSettingsMode(), smIni);
  EXPECT_EQ(Store().ServiceIP(), QStringLiteral("shipped"));
  Store().SetServiceIP("changed");
  // After the restart, the local copy holding "changed" is used, not the shipped file.
  fEnv.CloseSettings();
  EXPECT_EQ(Store().ServiceIP(), QStringLiteral("changed"));  // second start keeps the local file
}

// The key Section\Name picks the subkey (registry) or section (INI); a key
// without a section lives in the base key or in section "Desktop".
TEST_F(StoreTest, KeysLandInTheirPlaceInBothModes) {
  // In registry mode, keys without a section are string values in the base key. Sensor limits go
  // to subkey "Tx7" as an 8-byte binary value that ReadFloat turns back into -12.5.
  Store().SetServiceIP("10.1.2.3");
  Store().SetLowLimitTemp(7, -12.5);
  QString s;
  EXPECT_TRUE(RegString(gHiveRootSystem, kBase, "ServiceIP", s));
  EXPECT_EQ(s, QStringLiteral("10.1.2.3"));
  TRegistry reg(gHiveRootSystem);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kBase + "\\Tx7"));
  EXPECT_EQ(reg.GetDataType("LowTemp"), TRegDataType::rdBinary);
  EXPECT_EQ(reg.ReadBinaryData("LowTemp").size(), 8);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("LowTemp"), -12.5);
  reg.CloseKey();

  UseIni();
  // In INI mode the registry value is ignored and the default is returned.
  EXPECT_EQ(Store().ServiceIP(), QStringLiteral("localhost"));  // the registry value is not seen any more
  Store().SetServiceIP("10.9.9.9");
  Store().SetLowLimitTemp(7, 3.75);
  Store().SetAlarmRepeat(false);
  const QByteArray ini = ReadFile(AppFile("sondel.ini"));
  // Keys without a section are written to [Desktop] in the order they were set. Floats use a
  // point.
  EXPECT_TRUE(ini.contains("[Desktop]\r\nServiceIP=10.9.9.9\r\nAlarmRepeat=0\r\n")) << ini.constData();
  EXPECT_TRUE(ini.contains("[Tx7]\r\nLowTemp=3.75\r\n")) << ini.constData();
  EXPECT_TRUE(RegString(gHiveRootSystem, kBase, "ServiceIP", s));
  EXPECT_EQ(s, QStringLiteral("10.1.2.3"));  // registry untouched in INI mode
}

TEST_F(StoreTest, ModeIsReadAgainOnEveryAccess) {
  // The port goes to the registry first. INI mode then shows the default 2112, and 5000 goes to
  // the INI file only. Back in registry mode, 4000 is shown again: each store keeps its own value.
  Store().SetSystemPort(4000);
  UseIni();
  EXPECT_EQ(Store().SystemPort(), 2112);
  Store().SetSystemPort(5000);
  UseIni(1);
  EXPECT_EQ(Store().SystemPort(), 4000);
}

TEST_F(StoreTest, FixedPlacesIgnoreTheMode) {
  UseIni();
  // In INI mode, LastPage goes to the user hive, while LogRate and DocsPath go to the system hive
  // base key and never into the INI file.
  Store().SetLastActivePage(3);
  Store().SetLogChangeRate(1);
  Store().SetDocsPath("/data/logs");
  EXPECT_TRUE(RegHasValue(gHiveRootUser, kBase, "LastPage"));
  EXPECT_FALSE(RegHasValue(gHiveRootSystem, kBase, "LastPage"));
  EXPECT_TRUE(RegHasValue(gHiveRootSystem, kBase, "LogRate"));
  EXPECT_TRUE(RegHasValue(gHiveRootSystem, kBase, "DocsPath"));
  EXPECT_FALSE(ReadFile(AppFile("sondel.ini")).contains("LogRate"));
  EXPECT_EQ(Store().LastActivePage(), 3);
  EXPECT_EQ(Store().LogChangeRate(), 1);
  EXPECT_EQ(Store().DocsPath(), QStringLiteral("/data/logs"));
}

TEST_F(StoreTest, LegacySubkeysAreReadWhenTheBaseKeyLacksTheValue) {
  {
    TRegistry reg(gHiveRootSystem);
    // Legacy layout: each value sits in a subkey named after itself. The getters fall back there
    // only while the base key lacks the value.
    ASSERT_TRUE(reg.OpenKey(kBase + "\\LogRate", true));
    reg.WriteInteger("LogRate", 1);
    ASSERT_TRUE(reg.OpenKey(kBase + "\\DocsPath", true));
    reg.WriteString("DocsPath", "/legacy/docs");
  }
  EXPECT_EQ(Store().LogChangeRate(), 1);
  EXPECT_EQ(Store().DocsPath(), QStringLiteral("/legacy/docs"));
  Store().SetLogChangeRate(0);  // setters write the base key, which then wins
  Store().SetDocsPath("/new/docs");
  EXPECT_EQ(Store().LogChangeRate(), 0);
  EXPECT_EQ(Store().DocsPath(), QStringLiteral("/new/docs"));
  QString s;
  EXPECT_TRUE(RegString(gHiveRootSystem, kBase + "\\DocsPath", "DocsPath", s));
  // The setters left the legacy subkey untouched.
  EXPECT_EQ(s, QStringLiteral("/legacy/docs"));
}

// Every named property: its default on a fresh store, and the key it uses.
TEST_F(StoreTest, NamedPropertiesUseTheirKeysAndDefaults) {
  // Each row holds a key, a getter rendered as text, the default text, a setter, and the expected
  // text afterwards. b and n render bools and numbers, so one table covers every type.
  auto& st = Store();
  using Get = std::function<QString()>;
  using Set = std::function<void()>;
  auto b = [](bool v) { return QString(v ? "true" : "false"); };
  // Enum values print as numbers too: aaCopy and amAlarmGate both show as "2". LogsPath gains a
  // trailing separator, so "/var/log/sondel" reads back as "/var/log/sondel/".
  auto n = [](double v) { return FloatToStr(v); };
  const struct {
    const char* key;
    Get get;
    const char* def;
    Set set;
    const char* setValue;  // as the getter shows it after the setter ran
  } cases[] = {
      {"ArchiveMoveOrCopy", [&] { return n(st.ArchiveMoveOrCopy()); }, "1", [&] { st.SetArchiveMoveOrCopy(aaCopy); },
       "2"},
      {"AlarmMaster", [&] { return b(st.AlarmMaster()); }, "true", [&] { st.SetAlarmMaster(false); }, "false"},
      {"AlarmMode", [&] { return n(st.AlarmMode()); }, "1", [&] { st.SetAlarmMode(amAlarmGate); }, "2"},
      {"LogsPath", [&] { return st.LogsPath(); }, "/var/lib/sondel/logs/", [&] { st.SetLogsPath("/var/log/sondel"); },
       "/var/log/sondel/"},
      {"SummaryColumns", [&] { return st.SummaryColumns(); }, "", [&] { st.SetSummaryColumns("1,2"); }, "1,2"},
      {"ArchivePath", [&] { return st.ArchivePath(); }, "", [&] { st.SetArchivePath("/a"); }, "/a"},
      {"NetworkAddresses", [&] { return st.NetworkAddresses(); }, "", [&] { st.SetNetworkAddresses("n"); }, "n"},
      {"DebugSound", [&] { return b(st.SoundSetting()); }, "false", [&] { st.SetSoundSetting(true); }, "true"},
      {"MetricMeasurement", [&] { return b(st.Metric()); }, "true", [&] { st.SetMetric(false); }, "false"},
      {"ShowSplash", [&] { return b(st.ShowSplash()); }, "true", [&] { st.SetShowSplash(false); }, "false"},
      {"ShowChartNavBar", [&] { return b(st.ShowChartNavBar()); }, "true", [&] { st.SetShowChartNavBar(false); },
       "false"},
      {"ArchiveUserId", [&] { return st.ArchiveUserId(); }, "", [&] { st.SetArchiveUserId("arch"); }, "arch"},
      {"ArchiveUserDomain", [&] { return st.ArchiveUserDomain(); }, "", [&] { st.SetArchiveUserDomain("dom"); }, "dom"},
      {"ServiceIP", [&] { return st.ServiceIP(); }, "localhost", [&] { st.SetServiceIP("h"); }, "h"},
      {"ServiceIPHistory", [&] { return st.ServiceIPHistory(); }, "", [&] { st.SetServiceIPHistory("x\r\n"); },
       "x\r\n"},
      {"SplitterSetting", [&] { return n(st.SplitterSetting()); }, "160", [&] { st.SetSplitterSetting(200); }, "200"},
      {"InstalledVersion", [&] { return n(st.InstalledVersion()); }, "1", [&] { st.SetInstalledVersion(3); }, "3"},
      {"AGSID", [&] { return st.AlarmgateSID(); }, "", [&] { st.SetAlarmgateSID("sid"); }, "sid"},
      {"AGServers", [&] { return st.AlarmgateServers(); }, kDefaultAlarmServer,
       [&] { st.SetAlarmgateServers("s1,s2"); }, "s1,s2"},
      {"AGBeaconRate", [&] { return n(st.AlarmgateBeaconRate()); }, "60", [&] { st.SetAlarmgateBeaconRate(5); }, "5"},
      {"AGBeaconName", [&] { return st.AlarmgateBeaconName(); }, "", [&] { st.SetAlarmgateBeaconName("bn"); }, "bn"},
      {"AlarmAddresses", [&] { return st.AlarmAddresses(); }, "", [&] { st.SetAlarmAddresses("a;b"); }, "a;b"},
      {"SMTPHost", [&] { return st.AlarmSMTPHost(); }, "", [&] { st.SetAlarmSMTPHost("mail"); }, "mail"},
      {"AlarmInterval", [&] { return n(st.AlarmInterval()); }, "0", [&] { st.SetAlarmInterval(15); }, "15"},
      {"AlarmRepeat", [&] { return b(st.AlarmRepeat()); }, "true", [&] { st.SetAlarmRepeat(false); }, "false"},
      {"SystemAlarms", [&] { return b(st.SystemAlarms()); }, "false", [&] { st.SetSystemAlarms(true); }, "true"},
      {"SystemPort", [&] { return n(st.SystemPort()); }, "2112", [&] { st.SetSystemPort(2113); }, "2113"},
      {"NodecaseUser", [&] { return st.NodecaseUser(); }, "RFnodecase", [&] { st.SetNodecaseUser("u"); }, "u"},
      {"SingleAlarms", [&] { return b(st.SingleAlarms()); }, "false", [&] { st.SetSingleAlarms(true); }, "true"},
      {"AlarmSenderAddress", [&] { return st.AlarmSenderAddress(); }, "", [&] { st.SetAlarmSenderAddress("f@x"); },
       "f@x"},
      {"ChartSplitterPos", [&] { return n(st.ChartSplitter()); }, "504", [&] { st.SetChartSplitter(400); }, "400"},
      {"LiveViewInterval", [&] { return n(st.LiveViewInterval()); }, "0", [&] { st.SetLiveViewInterval(5); }, "5"},
      {"ReportQualitySummary", [&] { return b(st.ReportQualitySummary()); }, "false",
       [&] { st.SetReportQualitySummary(true); }, "true"},
      {"ReportMktActivation", [&] { return n(st.ReportMktActivation()); }, "10000",
       [&] { st.SetReportMktActivation(9500.5); }, "9500.5"},
      {"ReportLogInterval", [&] { return n(st.ReportLogInterval()); }, "1", [&] { st.SetReportLogInterval(5); }, "5"},
      {"Tx42\\Contacts", [&] { return st.SensorAlarmContacts(42); }, "", [&] { st.SetSensorAlarmContacts(42, "c"); },
       "c"},
      {"Tx42\\Interval", [&] { return n(st.SensorAlarmInterval(42)); }, "0", [&] { st.SetSensorAlarmInterval(42, 30); },
       "30"},
      {"Tx42\\LowTemp", [&] { return n(st.LowLimitTemp(42)); }, "0", [&] { st.SetLowLimitTemp(42, -5.5); }, "-5.5"},
      {"Tx42\\HighTemp", [&] { return n(st.HighLimitTemp(42)); }, "0", [&] { st.SetHighLimitTemp(42, 30.25); },
       "30.25"},
      {"Tx42\\LowRH", [&] { return n(st.LowLimitRH(42)); }, "0", [&] { st.SetLowLimitRH(42, 10); }, "10"},
      {"Tx42\\HighRH", [&] { return n(st.HighLimitRH(42)); }, "0", [&] { st.SetHighLimitRH(42, 90.5); }, "90.5"},
      {"Tx42\\Name", [&] { return st.GetStringValue("Tx42\\Name", "none"); }, "none",
       [&] { st.SetSensorName(42, "Freezer"); }, "Freezer"},
  };
  // The INI pass starts from the defaults again, which shows the INI file does not see what the
  // registry pass wrote.
  for (bool ini : {false, true}) {
    SCOPED_TRACE(ini ? "INI mode" : "registry mode");
    if (ini) UseIni();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.key);
      EXPECT_EQ(c.get(), QString::fromLatin1(c.def));
      c.set();
      EXPECT_EQ(c.get(), QString::fromLatin1(c.setValue));
      // The value sits under the documented key.
      EXPECT_TRUE(Stored(QString::fromLatin1(c.key), ini));
    }
  }
}

TEST_F(StoreTest, MissingOrMistypedValuesGiveTheDefault) {
  auto& st = Store();
  {
    // Wrong types are written straight into the base key: a string for the port, and integers for
    // ServiceIP and Flag.
    TRegistry reg(gHiveRootSystem);
    ASSERT_TRUE(reg.OpenKey(kBase, true));
    reg.WriteString("SystemPort", "not a number");
    reg.WriteInteger("ServiceIP", 5);
    reg.WriteInteger("Flag", 7);
  }
  // A non-numeric string gives the integer default, and an integer where a string is expected
  // gives the string default. A missing subkey gives the caller's default.
  EXPECT_EQ(st.SystemPort(), 2112);
  EXPECT_EQ(st.ServiceIP(), QStringLiteral("localhost"));
  EXPECT_TRUE(st.GetBooleanValue("Flag", false));  // any non-zero integer is true
  EXPECT_EQ(st.GetIntegerValue("NoSuchSection\\Value", 77), 77);
  EXPECT_DOUBLE_EQ(st.GetFloatValue("Tx1\\LowTemp", 1.5), 1.5);
}

TEST_F(StoreTest, IniFloatsAreWrittenWithPointAndReadWithComma) {
  UseIni();
  // Overwriting the file drops what UseIni wrote, so SettingsMode=2 is repeated to stay in INI
  // mode.
  WriteFile(AppFile("sondel.ini"), "[System]\r\nSettingsMode=2\r\n[Tx3]\r\nHighRH=55,5\r\n");
  EXPECT_DOUBLE_EQ(Store().HighLimitRH(3), 55.5);
  Store().SetHighLimitRH(3, 0.1);
  EXPECT_TRUE(ReadFile(AppFile("sondel.ini")).contains("HighRH=0.1\r\n"));
  EXPECT_DOUBLE_EQ(Store().HighLimitRH(3), 0.1);
}

// Each TSondelSettingsScope installs a new store in gSondelSettings, and its end restores the
// previous pointer, down to nullptr outside every scope.
TEST_F(StoreTest, ScopesNestAndRestore) {
  EXPECT_EQ(gSondelSettings, nullptr);
  {
    TSondelSettingsScope outer;
    TRfConfiguration* first = gSondelSettings;
    ASSERT_NE(first, nullptr);
    {
      TSondelSettingsScope inner;
      EXPECT_NE(gSondelSettings, first);
    }
    EXPECT_EQ(gSondelSettings, first);
  }
  EXPECT_EQ(gSondelSettings, nullptr);
}

}  // namespace

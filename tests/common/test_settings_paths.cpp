/*
 * Tests the store's path and list helpers through SettingsFixture, which provides Store(), a
 * scratch environment fEnv, and UseIni to switch storage to the INI file. The tests cover the
 * recent-server list, the loopback check, and how the documents and data folders are chosen with
 * registry and session overrides. They also cover trailing separators, log file names by date,
 * rate and type, and the machine-registry lists of known sensors and web receivers. Tables that
 * loop over both modes show the results do not depend on where the values are kept.
 */
#include "tests/common/settings_fixture.h"

#include "platform/datetimeformat.h"

#include <QStandardPaths>

namespace {

using PathsTest = SettingsFixture;

// Turns C strings into a QStringList so the case tables can be written inline.
QStringList Lines(std::initializer_list<const char*> l) {
  QStringList out;
  for (const char* s : l) out << QString::fromLatin1(s);
  return out;
}

// Table rules: the given address goes first, and an entry equal to it in any letter case is
// removed, keeping the new spelling. The list is cut to six entries, even when the stored list
// held eight.
TEST_F(PathsTest, ServerHistoryKeepsSixMostRecentWithoutDuplicates) {
  const struct {
    const char* name;
    QStringList before;
    const char* address;
    QStringList after;
  } cases[] = {
      {"empty", {}, "10.0.0.1", Lines({"10.0.0.1"})},
      {"seventh drops the last", Lines({"a", "b", "c", "d", "e", "f"}), "g", Lines({"g", "a", "b", "c", "d", "e"})},
      {"known at four moves up", Lines({"a", "b", "c", "d", "e", "f"}), "d", Lines({"d", "a", "b", "c", "e", "f"})},
      {"letter case ignored", Lines({"host-a", "HOST-B"}), "Host-B", Lines({"Host-B", "host-a"})},
      {"already first", Lines({"a", "b"}), "a", Lines({"a", "b"})},
      {"overlong stored list", Lines({"a", "b", "c", "d", "e", "f", "g", "h"}), "z",
       Lines({"z", "a", "b", "c", "d", "e"})},
  };
  // The first pass uses the registry. UseIni then stays on for the second pass and for every case
  // after it.
  for (bool ini : {false, true}) {
    if (ini) UseIni();
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (ini ? " (INI)" : ""));
      // The history is one string with "\r\n" after each entry. An empty list is stored as an
      // empty string, not as a lone CRLF.
      Store().SetServiceIPHistory(c.before.isEmpty() ? QString() : c.before.join("\r\n") + "\r\n");
      Store().ManageRemoveServerList(QString::fromLatin1(c.address));
      EXPECT_EQ(Store().ServerHistory(), c.after);
      EXPECT_EQ(Store().ServiceIPHistory(), c.after.join("\r\n") + "\r\n");
    }
  }
}

TEST_F(PathsTest, IsLocalOnlyForExactLoopbackNames) {
  const struct {
    const char* ip;
    bool local;
  } cases[] = {{"localhost", true},  {"127.0.0.1", true},    {"LOCALHOST", false},
               {"127.0.0.2", false}, {"192.168.1.4", false}, {" localhost", false}};
  for (const auto& c : cases) {
    Store().SetServiceIP(c.ip);
    EXPECT_EQ(Store().IsLocal(), c.local) << c.ip;
    EXPECT_EQ(Store().IsNetworked(), !c.local) << c.ip;
  }
}

TEST_F(PathsTest, DocsAndDataFolders) {
  // Without the shell's key the user's documents folder stands in.
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // This shell-folder value does not exist yet, so Qt's documents location is used and DocsPath
  // adds "/RFDataLogs".
  EXPECT_EQ(Store().GetMyDocsPath(), docs);
  EXPECT_EQ(Store().DocsPath(), docs + "/RFDataLogs");

  {
    // The inner scope closes the registry key before the store reads the value.
    TRegistry reg(gHiveRootUser);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true));
    reg.WriteString("Personal", "C:\\Users\\op\\Documents");
  }
  // The registry value wins, and the subfolder is joined with a backslash to match it.
  EXPECT_EQ(Store().GetSafeDocsPath(), QStringLiteral("C:\\Users\\op\\Documents\\RFDataLogs"));
  EXPECT_EQ(Store().DataPath(), QStringLiteral("C:\\Users\\op\\Documents\\RFDataLogs"));
  // DataPath prefers the session path, then the archive path, then the docs path.
  Store().SetArchivePath("/srv/archive");
  EXPECT_EQ(Store().DataPath(), QStringLiteral("/srv/archive"));
  Store().SetSessionDataPath("/tmp/session");
  EXPECT_EQ(Store().DataPath(), QStringLiteral("/tmp/session"));
  fEnv.CloseSettings();  // the session folder is never stored
  EXPECT_EQ(Store().DataPath(), QStringLiteral("/srv/archive"));
}

TEST_F(PathsTest, TrailingSeparatorFollowsThePathStyle) {
  const struct {
    const char *in, *out;
  } cases[] = {{"c:\\temp", "c:\\temp\\"}, {"c:\\temp\\", "c:\\temp\\"},
               {"/var/log", "/var/log/"},  {"/var/log/", "/var/log/"},
               {"logs", "logs/"},          {"", "/"}};
  for (const auto& c : cases) EXPECT_EQ(IncludeTrailingSeparator(c.in), QString::fromLatin1(c.out)) << c.in;
}

class LogFilenameTest : public SettingsFixture {
 protected:
  // Gives the fixture's data folder, or a path inside it joined with "/" when rel is not empty.
  QString Data(const QString& rel = QString()) { return fEnv.Path("data") + (rel.isEmpty() ? "" : "/" + rel); }
};

// Trace for 5 March 2008 14:30 with serial R1234. Rate 0 or 2 with type 2 gives
// "2008-Mar-05_R1234.drc", type 1 gives ".drf", type 7 has no extension, and rate 1 adds the hour
// "_14". The name falls in folder "2008-03" unless a flat file of that name already sits in the
// data folder.
TEST_F(LogFilenameTest, MonthFolderUnlessTheFlatFileExists) {
  const TDateTime t = EncodeDateTime(2008, 3, 5, 14, 30, 0, 0);
  const struct {
    int rate, type;
    const char* leaf;
  } cases[] = {
      {0, 2, "2008-Mar-05_R1234.drc"},    {0, 1, "2008-Mar-05_R1234.drf"}, {0, 7, "2008-Mar-05_R1234"},
      {1, 2, "2008-Mar-05_14_R1234.drc"}, {2, 2, "2008-Mar-05_R1234.drc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf);
    Store().SetLogChangeRate(c.rate);
    EXPECT_EQ(Store().GetLogFilename(c.type, "R1234", t, Data()), Data("2008-03/" + QString(c.leaf)));
    WriteFile(Data(c.leaf), "x");
    EXPECT_EQ(Store().GetLogFilename(c.type, "R1234", t, Data()), Data(c.leaf));
    QFile::remove(Data(c.leaf));
  }
  // GetLogFilename only builds names, so the month folder must not exist afterwards.
  EXPECT_FALSE(QFileInfo::exists(Data("2008-03")));  // never creates folders
}

TEST_F(LogFilenameTest, FlatFileFoundRegardlessOfLetterCase) {
  WriteFile(Data("2008-mar-05_R1.drc"), "x");
  // The file on disk is spelled "mar", yet the result keeps "Mar". The lookup ignores letter case
  // but does not return the on-disk spelling.
  EXPECT_EQ(Store().GetLogFilename(2, "R1", EncodeDate(2008, 3, 5), Data()), Data("2008-Mar-05_R1.drc"));
}

TEST_F(LogFilenameTest, DefaultsToDocsPathAndKeepsBackslashStyle) {
  // An empty folder argument falls back to DocsPath. Because that path uses backslashes, the month
  // folder "2009-12" and the file name are joined with backslashes too.
  Store().SetDocsPath("C:\\Logs");
  EXPECT_EQ(Store().GetLogFilename(2, "R9", EncodeDate(2009, 12, 31), QString()),
            QStringLiteral("C:\\Logs\\2009-12\\2009-Dec-31_R9.drc"));
}

TEST_F(LogFilenameTest, JulianDaysRespectLeapYears) {
  const struct {
    int year, day;
    const char* name;
  } cases[] = {{2008, 60, "2008-02/2008-Feb-29_*.drc"},
               {2009, 60, "2009-03/2009-Mar-01_*.drc"},
               {2009, 1, "2009-01/2009-Jan-01_*.drc"},
               {2008, 366, "2008-12/2008-Dec-31_*.drc"}};
  // Day 60 is 29 February in leap year 2008 but 1 March in 2009, and day 366 of 2008 is 31
  // December. The serial "*" passes straight into the name.
  for (const auto& c : cases)
    EXPECT_EQ(Store().GetFilenameFromJulian(c.year, c.day, Data(), "*"), Data(c.name)) << c.year << "/" << c.day;
}

TEST_F(PathsTest, KnownSensorsAndWebReceiversLiveInTheMachineRegistry) {
  QStringList list{"untouched"};
  // With no sensors stored, the call returns 0 and leaves the list alone. GetReceiversWeb below
  // replaces its list, so "stale" is gone.
  EXPECT_EQ(Store().GetKnownSensorList(list), 0);
  EXPECT_EQ(list, QStringList{"untouched"});

  UseIni();  // web receivers ignore the mode
  EXPECT_TRUE(Store().AddReceiversWeb("R100", "http://10.0.0.7"));
  // The serial is already known in other letter case, so the call fails and the stored URL of R100
  // stays as it was.
  EXPECT_FALSE(Store().AddReceiversWeb("r100", "http://10.0.0.8"));  // known serial, any case
  EXPECT_TRUE(Store().AddReceiversWeb("R200", "http://10.0.0.9"));
  QString s;
  EXPECT_TRUE(RegString(gHiveRootSystem, kBase + "\\ReceiversWeb", "R100", s));
  EXPECT_EQ(s, QStringLiteral("http://10.0.0.7"));
  QStringList receivers{"stale"};
  EXPECT_EQ(Store().GetReceiversWeb(receivers), 2);
  EXPECT_EQ(receivers, (QStringList{"R100", "R200"}));

  // Back in registry mode, only the sensor subkeys Tx7 and Tx1234 are counted. ServiceIP in the
  // base key and the subkey nested under "receiversweb" are not. The order is not fixed, hence the
  // sort.
  UseIni(1);
  Store().SetLowLimitTemp(7, 1);
  Store().SetSensorAlarmInterval(1234, 5);
  Store().SetServiceIP("x");
  {
    TRegistry reg(gHiveRootSystem);
    ASSERT_TRUE(reg.OpenKey(kBase + "\\receiversweb\\Nested", true));
  }
  EXPECT_EQ(Store().GetKnownSensorList(list), 2);
  list.sort();
  EXPECT_EQ(list, (QStringList{"Tx1234", "Tx7"}));
}

}  // namespace

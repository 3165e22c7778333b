// The engine's answers, in the shapes the clients rely on.
#include <QDir>
#include <QFile>
#include <cstring>

#include "desktop/data/kvxbiz.h"
#include "tests/outside/logging_engine/enginefixture.h"

// RCVRS frames its entries between "OK" and "END", two lines per receiver: its name, then a
// number.
TEST_F(EngineTest, InventoryAnswers) {
  EXPECT_EQ(Ask("VERSION "), QStringList({"3.4.0.1460", "200 Ok"}));
  EXPECT_EQ(Ask("RCVRS"), QStringList({"OK", "USB8-0417", "1", "USB32-2290", "2", "END", "200 Ok"}));

  const QStringList txs = Ask("TXS");
  EXPECT_EQ(txs.first(), "OK");
  EXPECT_EQ(txs.mid(txs.size() - 2), QStringList({"END", "200 Ok"}));
  // Three framing lines plus one line per configured transmitter, thirteen here.
  EXPECT_EQ(txs.size(), 3 + 13);
  EXPECT_TRUE(txs[1].startsWith("1101,USB8-0417,1,16,")) << txs[1].toStdString();
  EXPECT_TRUE(txs[1].endsWith(",Cold room"));
}

TEST_F(EngineTest, RawTableDecodesToTheReceiversChannels) {
  const QStringList raw = Ask("RAW USB8-0417");
  ASSERT_EQ(raw[0], "OK");
  EXPECT_NEAR(raw[1].toDouble(), clock, 1e-9);
  EXPECT_EQ(raw.mid(raw.size() - 2), QStringList({"END", "200 Ok"}));
  // Entries 0 and 1 are "OK" and the time, and the last two are "END" and "200 Ok", so mid(2, size
  // - 4) takes just the base64 lines. These decode to one 55-byte record per slot of the 8-slot
  // receiver: 8 * 55 = 440 bytes.
  const QByteArray table = QByteArray::fromBase64(raw.mid(2, raw.size() - 4).join("").toLatin1());
  ASSERT_EQ(table.size(), 8 * 55);
  TTxMod third;
  // The third slot starts at byte 2 * 55 = 110.
  std::memcpy(&third, table.constData() + 2 * 55, 55);
  EXPECT_EQ(third.sn, 1103u);
  EXPECT_STREQ(third.name, "Office");
  TTxMod fifth;
  std::memcpy(&fifth, table.constData() + 4 * 55, 55);
  EXPECT_EQ(fifth.sn, 0u);  // free slot
  EXPECT_EQ(Ask("RAW NOPE").first(), "NO");
}

TEST_F(EngineTest, ScansWriteCheckedFilesThatFilesAndDataServe) {
  // m / 1440.0 of a day is m minutes, so these are three scans one minute apart.
  for (int m = 0; m < 3; ++m) core->ScanAll(clock + m / 1440.0);
  const QStringList files = Ask("FILES ");
  // Paths are relative to the data folder and use backslashes; the list ends at "END" with no
  // status line.
  EXPECT_EQ(files, QStringList({"2026-12\\2026-Dec-13_USB32-2290.drc", "2026-12\\2026-Dec-13_USB8-0417.drc", "END"}));
  EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-13_USB8-0417.drc", 8), 3);
  EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-13_USB32-2290.drc", 32), 3);

  const QStringList data = Ask("DATA 2026-12\\2026-Dec-13_USB8-0417.drc");
  ASSERT_GE(data.size(), 3);
  // The second line counts the base64 lines: everything except the first line, this count line and
  // "END", hence size - 3.
  EXPECT_EQ(data[1].toInt(), data.size() - 3);
  EXPECT_EQ(data.last(), "END");
  QFile f(Data() + "/2026-12/2026-Dec-13_USB8-0417.drc");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QByteArray::fromBase64(data.mid(2, data.size() - 3).join("").toLatin1()), f.readAll());

  EXPECT_EQ(Ask("HIST "), QStringList({"USB8-0417", "2026-12\\2026-Dec-13_USB8-0417.drc", "USB32-2290",
                                       "2026-12\\2026-Dec-13_USB32-2290.drc", "241 Ok"}));
}

TEST_F(EngineTest, DataServesOnlyFilesInsideTheDataFolder) {
  QFile secret(dir.filePath("secret.drc"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("secret");
  secret.close();
  QFile::link(dir.filePath("secret.drc"), Data() + "/link.drc");
  QDir().mkpath(Data() + "/sub");
  // Each refused name gets the same two-line answer whose second line is "211 Ok", whether it
  // climbs out, goes through a link, names a folder, or is missing, empty or absolute.
  for (const char* name : {"..\\secret.drc", "../secret.drc", "sub\\..\\..\\secret.drc", "link.drc", "sub",
                           "missing.drc", "", "/etc/passwd"}) {
    const QStringList reply = Ask(QString("DATA ") + name);
    EXPECT_EQ(reply.value(1), "211 Ok") << name;
    EXPECT_EQ(reply.size(), 2) << name;
  }
}

TEST_F(EngineTest, DownStopsWritingAndUpResumes) {
  const QString file = Data() + "/2026-12/2026-Dec-13_USB8-0417.drc";
  core->ScanAll(clock);
  EXPECT_EQ(Ask("STATE "), QStringList({"OK", "Logging running"}));
  // The second line names the state found before the command: the first DOWN finds STARTED and the
  // second finds ALLSTOP; UP mirrors this.
  EXPECT_EQ(Ask("DOWN "), QStringList({"200 Ok", "STARTED"}));
  EXPECT_EQ(Ask("DOWN ")[1], "ALLSTOP");
  EXPECT_EQ(Ask("STATE ")[0], "STOPPED");
  const qint64 size = QFileInfo(file).size();
  core->ScanAll(clock + 1 / 1440.0);
  EXPECT_EQ(QFileInfo(file).size(), size);
  EXPECT_EQ(Ask("UP "), QStringList({"200 Ok", "ALLSTOP"}));
  EXPECT_EQ(Ask("UP ")[1], "STARTED");
  core->ScanAll(clock + 2 / 1440.0);
  EXPECT_GT(QFileInfo(file).size(), size);
  // Two scans: one before DOWN and one after UP; the scan made while stopped wrote nothing.
  EXPECT_EQ(ScansInFile(file, 8), 2);
}

TEST_F(EngineTest, AlarmsFollowLimitsAndInterval) {
  // With an interval of 5, one out-of-range scan is not enough to raise an alarm; the six-minute
  // step below is.
  alarmInterval = 5;
  limits[1101] = {-50, -40, 0, 0};  // cold room always far too warm
  limits[1103] = {0, 0, 90, 95};    // office humidity always too low
  MakeCore();
  core->ScanAll(clock);
  EXPECT_EQ(Ask("ALARM "), QStringList({"201 Ok"})) << "not out of range for the interval yet";
  clock += 6 / 1440.0;
  core->ScanAll(clock);
  const QStringList alarms = Ask("ALARM ");
  ASSERT_EQ(alarms.size(), 3);
  EXPECT_TRUE(alarms[0].startsWith("USB8-0417 1 1101 Cold room: temperature ")) << alarms[0].toStdString();
  // The bound shown is the second of 1101's four values, -40, printed with one decimal; for 1103
  // it is the third, 90.
  EXPECT_TRUE(alarms[0].contains("above -40.0 since 2026-Dec-13 12:10"));
  EXPECT_TRUE(alarms[1].contains("1103 Office: humidity")) << alarms[1].toStdString();
  EXPECT_TRUE(alarms[1].contains("below 90.0"));
}

TEST_F(EngineTest, TransmitterCommandsChangeAndPersistTheTables) {
  // add without a channel answers the channel it took, 5, the slot RAW showed free; an explicit
  // channel that is already held answers "0".
  EXPECT_EQ(Ask("TX USB8-0417 add 3001 "), QStringList({"5", "Saved to " + env.configPath, "282 Ok"}));
  EXPECT_EQ(Ask("TX USB8-0417 add 3002 8 ")[0], "8");
  EXPECT_EQ(Ask("TX USB8-0417 add 3003 8 ")[0], "0");  // taken
  // drop answers the channel the serial was on, then "0" once it is gone.
  EXPECT_EQ(Ask("TX USB8-0417 drop 1101 ")[0], "1");
  EXPECT_EQ(Ask("TX USB8-0417 drop 1101 ")[0], "0");
  EXPECT_EQ(Ask("TX NOPE add 1 ")[0], "0");
  TEngineConfig saved;
  QString error;
  ASSERT_TRUE(saved.Load(env.configPath, error));
  EXPECT_EQ(saved.ToText(), core->Config().ToText());
  EXPECT_EQ(saved.receivers[0].OnChannel(5)->serial, 3001u);
  EXPECT_EQ(saved.receivers[0].OnChannel(1), nullptr);

  // With one receiver fewer on disk, reload leaves RCVRS at five lines: OK, one name, one number,
  // END and 200 Ok.
  config.receivers.removeLast();
  config.Save(env.configPath);  // edited by hand, then reloaded
  EXPECT_EQ(Ask("TX USB8-0417 reload 0 "), QStringList({"Configuration reloaded", "282 Ok"}));
  EXPECT_EQ(Ask("RCVRS ").size(), 5);
}

TEST_F(EngineTest, ChecksAndTests) {
  // ARCH_TEST writes a probe named sondeltest* into the folder and must remove it afterwards.
  const QStringList arch = Ask("ARCH_TEST  " + dir.path());
  EXPECT_EQ(arch[0], "PASS");
  EXPECT_EQ(QDir(dir.path()).entryList({"sondeltest*"}).size(), 0) << "probe removed";
  EXPECT_EQ(Ask("ARCH_TEST  " + dir.path() + "/missing")[0], "FAIL");

  const QStringList conf = Ask("CONF_TEST ");
  EXPECT_EQ(conf.last(), "293 Ok");
  EXPECT_TRUE(conf.contains("OK    no SMTP host configured: alarm mails are not sent"));

  const QStringList test = Ask("ALARM_TEST ops@example.com");
  EXPECT_EQ(test, QStringList({"Test alarm 1 recorded for ops@example.com",
                               "FAIL  No SMTP host configured: no mail was sent", "294 Ok"}));
  EXPECT_TRUE(QFile::exists(dir.path() + "/logs/alarmtests.log"));

  const QStringList status = Ask("STATUS ");
  EXPECT_EQ(status.first(), "OK");
  EXPECT_TRUE(status.contains("Logging: running"));
  EXPECT_EQ(status.mid(status.size() - 2), QStringList({"END", "200 Ok"}));
  EXPECT_TRUE(Ask("BOGUS").first().startsWith("500"));
}

TEST_F(EngineTest, HistoryFillsOnlyReceiversWithoutFiles) {
  config.historyDays = 2;
  MakeCore();
  core->ScanAll(clock);  // the 8-slot receiver now has a file; both do
  QFile::remove(Data() + "/2026-12/2026-Dec-13_USB32-2290.drc");
  // The return counts all 2 * 1440 = 2880 scans written; the two files checked below hold 1440 +
  // 730 of them, so 710 lie in other files.
  EXPECT_EQ(core->FillHistory(clock), 2 * 1440);
  EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-12_USB32-2290.drc", 32), 1440);
  EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-13_USB32-2290.drc", 32), 12 * 60 + 10);
  // The 8-slot receiver kept its file, so it was not filled.
  EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-13_USB8-0417.drc", 8), 1);
}

// The audit trail as users meet it: settings changed with sondel-settings
// show in sondel-audit with old and new value, user, program and time;
// protected values show no value; concurrent writers both land; months roll
// over without breaking the chain; the logging service appends for callers
// that may not write the trail themselves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/auditformat.h"
#include "platform/auditlog.h"
#include "service_host/auditreceiver.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

namespace {
// Runs sondel-audit list as JSON with the extra filter arguments appended. A non-zero exit is
// reported without stopping the test.
QJsonArray ListJson(const QStringList& extra = {}) {
  const TToolResult r = RunTool(QStringLiteral("sondel-audit"), QStringList{"list", "--format", "json"} + extra);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.stdOut).array();
}

// Name of the effective user, which the trail's user field must match.
QString CurrentUser() {
  const passwd* pw = ::getpwuid(::geteuid());
  return QString::fromLocal8Bit(pw->pw_name);
}
}  // namespace

TEST(AuditTrail, SettingChangeShowsOldNewUserProgramAndTime) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  ASSERT_EQ(RunTool("sondel-settings", {"put", "LowLimitTemp:7", "8"}).exitCode, 0);
  ASSERT_EQ(RunTool("sondel-settings", {"put", "LowLimitTemp:7", "25"}).exitCode, 0);
  // "*Tx7\LowTemp" is a wildcard key filter. The settings name LowLimitTemp:7 must land under a
  // key ending in Tx7\LowTemp.
  const QJsonArray all = ListJson({"--key", "*Tx7\\LowTemp"});
  ASSERT_EQ(all.size(), 2);
  // The second entry is the change from 8 to 25.
  const QJsonObject e = all.at(1).toObject();
  EXPECT_EQ(e.value("old").toDouble(), 8.0);
  EXPECT_EQ(e.value("new").toDouble(), 25.0);
  EXPECT_EQ(e.value("user").toString(), CurrentUser());
  EXPECT_EQ(e.value("program").toString(), "sondel-settings");
  EXPECT_EQ(e.value("event").toString(), "setting");
  const QDateTime utc = QDateTime::fromString(e.value("utc").toString(), Qt::ISODateWithMs);
  const QDateTime local = QDateTime::fromString(e.value("local").toString(), Qt::ISODateWithMs);
  ASSERT_TRUE(utc.isValid() && local.isValid());
  // Both stamps must name the same instant and lie within ten minutes of now.
  EXPECT_EQ(utc, local);
  EXPECT_LT(qAbs(utc.secsTo(QDateTime::currentDateTimeUtc())), 600);
  // The first write added the value: no old value to show.
  EXPECT_FALSE(all.at(0).toObject().contains("old"));
  // Writing the same value again changes nothing and records nothing.
  ASSERT_EQ(RunTool("sondel-settings", {"put", "LowLimitTemp:7", "25"}).exitCode, 0);
  // Still two entries after writing the same value again.
  EXPECT_EQ(ListJson({"--key", "*Tx7\\LowTemp"}).size(), 2);
  EXPECT_EQ(RunTool("sondel-audit", {"verify"}).exitCode, 0);
}

TEST(AuditTrail, ProtectedValueIsRecordedWithoutEitherValue) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  ASSERT_EQ(RunTool("sondel-settings", {"put", "AlarmgatePass", "first secret"}).exitCode, 0);
  ASSERT_EQ(RunTool("sondel-settings", {"put", "AlarmgatePass", "second secret"}).exitCode, 0);
  const QJsonArray all = ListJson({"--key", "AGPass"});
  ASSERT_EQ(all.size(), 2);
  for (const QJsonValue& v : all) {
    const QJsonObject e = v.toObject();
    EXPECT_TRUE(e.value("secret").toBool());
    EXPECT_FALSE(e.contains("old"));
    EXPECT_FALSE(e.contains("new"));
  }
  QFile log(AuditLogPath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray bytes = log.readAll();
  // The key "secret" itself appears in each entry, so this effectively requires the text of the
  // second value to be absent from the file.
  EXPECT_FALSE(bytes.contains("secret\"") && bytes.contains("second secret"));
  EXPECT_FALSE(bytes.contains("X-PASS"));
  const TToolResult text = RunTool("sondel-audit", {"list"});
  // The text listing marks the change without showing any value.
  EXPECT_TRUE(text.out.contains("changed (protected value)")) << text.out.toStdString();
}

TEST(AuditTrail, TwoProgramsAtOnceLeaveTwoIntactEntries) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  const QString settings = QDir(BinDir()).filePath("sondel-settings");
  // Three rounds, each running two sondel-settings processes at the same time on different
  // sensors. That gives six entries, and the chain must still verify.
  for (int round = 0; round < 3; ++round) {
    QProcess a, b;
    a.start(settings, {"put", "SensorName:3", QStringLiteral("Cold room %1").arg(round)});
    b.start(settings, {"put", "SensorName:4", QStringLiteral("Lab %1").arg(round)});
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);
  }
  EXPECT_EQ(ListJson({"--key", "*\\Name"}).size(), 6);
  const TToolResult verify = RunTool("sondel-audit", {"verify"});
  EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
  EXPECT_TRUE(verify.out.contains("6 entries")) << verify.out.toStdString();
}

TEST(AuditTrail, NewMonthRollsOverAndKeepsTheChain) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  QDir().mkpath(AuditFolder());
  // Last month's trail, written as the appender writes it.
  QByteArray prev = AuditHash({}), lines;
  for (int seq = 1; seq <= 3; ++seq) {
    // Dated February 2001, so the current month differs and the next append must roll the file
    // over.
    const QJsonObject o{{"seq", seq},
                        {"utc", "2001-02-03T04:05:06.000Z"},
                        {"event", "setting"},
                        {"key", QStringLiteral("\\Old\\%1").arg(seq)},
                        {"prev", QString::fromLatin1(prev)}};
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    prev = AuditHash(line);
    lines += line + '\n';
  }
  QFile old(AuditLogPath());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(lines);
  old.close();
  // The head file records the last seq and hash, from which the appender continues the chain.
  QFile head(QDir(AuditFolder()).filePath("audit.head"));
  ASSERT_TRUE(head.open(QIODevice::WriteOnly));
  head.write(QJsonDocument(QJsonObject{{"seq", 3}, {"hash", QString::fromLatin1(prev)}}).toJson());
  head.close();

  TAuditEntry e;
  e.event = "report";
  e.key = "Monthly report";
  // This append moves the old file to audit-2001-02.log, named by the month of its entries. It
  // then starts a new audit.log holding entry seq 4.
  ASSERT_TRUE(AppendAudit({e}));
  EXPECT_TRUE(QFile::exists(QDir(AuditFolder()).filePath("audit-2001-02.log")));
  std::vector<TAuditRecord> records;
  ASSERT_TRUE(ReadAuditTrail(AuditFolder(), records));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_TRUE(records.back().file.endsWith("/audit.log"));
  EXPECT_EQ(records.back().entry.value("seq").toInt(), 4);
  QString problem;
  // The chain must verify across the rolled-over file and the new one.
  EXPECT_TRUE(VerifyAuditTrail(AuditFolder(), problem)) << problem.toStdString();
}

TEST(AuditTrail, ServiceAppendsInTheNameTheKernelGives) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  QDir().mkpath(AuditFolder());
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  // Acting as uid 65534 needs root and setpriv; otherwise the test is skipped.
  if (::geteuid() != 0 || setpriv.isEmpty()) GTEST_SKIP() << "needs root and setpriv to act as another user";
  // The trail belongs to the service; another user may only ask it to append.
  TAuditEntry first;
  // Root creates the trail, then opens it and the folder for reading only by others.
  first.event = "setting";
  ASSERT_TRUE(AppendAudit({first}));
  ::chmod(QFile::encodeName(AuditFolder()).constData(), 0755);
  ::chmod(QFile::encodeName(AuditLogPath()).constData(), 0644);
  // The other user may change the settings and reach the socket, nothing more.
  QDir().mkpath(env.RegistryDir());
  ::chmod(QFile::encodeName(env.Root()).constData(), 0755);
  ::chmod(QFile::encodeName(env.RegistryDir()).constData(), 0777);
  // The receiver is started and its socket made world-writable, so uid 65534 can connect and ask
  // for an append.
  TAuditReceiver receiver;
  QString why;
  ASSERT_TRUE(receiver.Start(&why)) << why.toStdString();
  ::chmod(QFile::encodeName(AuditSocketPath()).constData(), 0666);
  // setpriv runs sondel-settings as uid and gid 65534 with no supplementary groups.
  const QStringList asNobody{
      "--reuid=65534", "--regid=65534", "--clear-groups", QDir(BinDir()).filePath("sondel-settings"),
      "put",           "SensorName:9",  "Freezer"};
  TToolRun run;
  run.environment = QProcessEnvironment::systemEnvironment();
  const TToolResult r = RunTool(setpriv, asNobody, run);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  receiver.Stop();
  const QJsonArray all = ListJson({"--key", "Tx9"});
  ASSERT_EQ(all.size(), 1);
  // The entry carries uid 65534, the identity of the connecting process rather than any name the
  // caller supplies.
  EXPECT_EQ(all.at(0).toObject().value("uid").toInt(), 65534);
  EXPECT_EQ(all.at(0).toObject().value("new").toString(), "Freezer");
  // Without the service the change is refused, not made unrecorded.
  const TToolResult refused = RunTool(setpriv,
                                      QStringList(asNobody.mid(0, 4)) << "put"
                                                                      << "SensorName:9"
                                                                      << "Walk-in",
                                      run);
  // With the receiver stopped, the same user's put must fail and mention the audit trail.
  // asNobody.mid(0, 4) keeps the setpriv options and the program path.
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_TRUE(refused.err.contains("audit trail")) << refused.err.toStdString();
}

TEST(AuditTrail, RootHandsATrailItMadeToTheFolderOwner) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  QDir().mkpath(AuditFolder());
  TAuditEntry entry;
  entry.event = "setting";
  ASSERT_TRUE(AppendAudit({entry}));  // made while root still owned the folder
  const QByteArray folder = QFile::encodeName(AuditFolder());
  // Root's first append made the trail. The folder is then handed to uid 65534.
  ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
  ASSERT_TRUE(AppendAudit({entry}));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(AuditLogPath()).constData(), &st), 0);
  // After root's second append, the log belongs to the folder owner with mode 0640.
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The machine store shared by the service and every user: one folder for
// all, writes refused with a way out, damaged hives recovered or protected.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/hivestore.h"
#include "platform/registry.h"
#include "platform/storefolder.h"

namespace {
// Every test reads and writes values under this one key of the system hive.
const QString kKey = QStringLiteral("\\Software\\Nordvane\\Sondel");

// Each test points the store at a fresh temporary folder through SONDEL_REGISTRY_DIR and moves
// HOME there as well, so neither the real machine store nor a real home folder is touched;
// TearDown unsets the variable and puts HOME back.
class MachineStore : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The store folder is not created here; the first write must create it, which the test of
    // folder modes relies on.
    store = dir.filePath("registry");
    qputenv("SONDEL_REGISTRY_DIR", store.toLocal8Bit());
    fOldHome = qgetenv("HOME");
    qputenv("HOME", dir.filePath("home").toLocal8Bit());
  }
  void TearDown() override {
    qunsetenv("SONDEL_REGISTRY_DIR");
    qputenv("HOME", fOldHome);
  }

  static void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  static QByteArray Get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Opening with create allowed makes a missing key, and the store folder, on the way; a failed
  // write reports LastError.
  void Set(const QString& name, const QString& value) {
    TRegistry reg(gHiveRootSystem);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    ASSERT_TRUE(reg.WriteString(name, value)) << reg.LastError().toStdString();
  }
  // An empty string here means the key could not be opened, or the value is missing or cannot be
  // read as a string.
  static QString Value(const QString& name) {
    TRegistry reg(gHiveRootSystem);
    return reg.OpenKeyReadOnly(kKey) ? reg.ReadString(name) : QString();
  }

  struct Run {
    int code = -1;
    QString out, err;
  };
  // Another program on the same store, optionally as another user.
  Run Helper(const QStringList& args, const QStringList& asUser = {}) {
    QProcess p;
    QStringList all = asUser;
    all << QStringLiteral(REGISTRY_WRITER) << args;
    // takeFirst makes the first word the program: setpriv when asUser is given, otherwise the
    // writer itself.
    p.start(all.takeFirst(), all);
    Run r;
    // On a timeout, or below on a crash, code stays -1, so neither can pass for exit code 0 or 1.
    if (!p.waitForFinished(60000)) return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
  }

  QTemporaryDir dir;
  QString store;
  QByteArray fOldHome;
};

TEST_F(MachineStore, OneFolderForEveryUserWithoutTheVariable) {
  qunsetenv("SONDEL_REGISTRY_DIR");
  // Whether or not this process may write there: no per-user stand-in.
  EXPECT_EQ(RegistryHivePath(THive::LocalMachine), "/var/lib/sondel/registry/machine.json");
  EXPECT_EQ(RegistryHivePath(THive::ClassesRoot), "/var/lib/sondel-components/classes.json");
  EXPECT_EQ(MachineStoreFolder(), "/var/lib/sondel/registry");
}

TEST_F(MachineStore, DamagedHiveRecoversFromItsLastGoodCopy) {
  // Two writes leave the last good copy equal to the hive, which is checked before the hive is cut
  // short.
  Set("ServiceIP", "10.0.0.5");
  Set("SystemPort", "2113");
  const QString hive = RegistryHivePath(THive::LocalMachine);
  ASSERT_EQ(Get(LastGoodHivePath(THive::LocalMachine)), Get(hive));
  Put(hive, "{ \"sondel-registry\": 1, \"root\": { \"keys\": ");  // cut short

  // Readers go on with the last good copy.
  EXPECT_EQ(Value("ServiceIP"), "10.0.0.5");
  // CheckHive passes while a usable last good copy exists, even though the hive itself no longer
  // parses.
  EXPECT_TRUE(CheckHive(THive::LocalMachine));

  // Another program writes: it keeps every setting and says what it did.
  const Run r = Helper({"set", kKey, "AGSID", "site-7"});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("last good copy")) << r.err.toStdString();
  EXPECT_EQ(Value("ServiceIP"), "10.0.0.5");
  EXPECT_EQ(Value("SystemPort"), "2113");
  EXPECT_EQ(Value("AGSID"), "site-7");
  // Exactly one damaged file is set aside under a machine.json.damaged- name and kept byte for
  // byte.
  const QStringList aside = QDir(store).entryList({"machine.json.damaged-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(Get(QDir(store).filePath(aside.first())), "{ \"sondel-registry\": 1, \"root\": { \"keys\": ");
}

TEST_F(MachineStore, HiveDamagedPastRecoveryRefusesWrites) {
  Set("ServiceIP", "10.0.0.5");
  const QString hive = RegistryHivePath(THive::LocalMachine);
  // 300 zero bytes: the file is neither valid JSON nor empty.
  const QByteArray damaged(300, '\0');
  const struct {
    const char* what;
    bool removeGood;
  } cases[] = {{"no good copy", true}, {"good copy damaged too", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The hive is damaged again on each pass, as the first pass must leave it as it was.
    Put(hive, damaged);
    if (c.removeGood)
      QFile::remove(LastGoodHivePath(THive::LocalMachine));
    else
      Put(LastGoodHivePath(THive::LocalMachine), "not json");

    QString why;
    EXPECT_FALSE(CheckHive(THive::LocalMachine, &why));
    EXPECT_TRUE(why.contains(hive) && why.contains("damaged")) << why.toStdString();
    EXPECT_EQ(Value("ServiceIP"), "");  // reads as empty

    const Run r = Helper({"set", kKey, "AGSID", "site-7"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(hive) && r.err.contains("damaged")) << r.err.toStdString();
    TRegistry reg(gHiveRootSystem);
    // This process too is refused when creating a different key, and the error names the missing
    // good copy.
    EXPECT_FALSE(reg.OpenKey("\\Other", true));
    EXPECT_TRUE(reg.LastError().contains("no good copy")) << reg.LastError().toStdString();
    EXPECT_EQ(Get(hive), damaged);  // left as it is for repair
    // Unlike the recoverable case, nothing is set aside.
    EXPECT_TRUE(QDir(store).entryList({"machine.json.damaged-*"}).isEmpty());
  }
  // Removing the damaged file lets the store start afresh.
  QFile::remove(hive);
  // With no hive file at all the store counts as new, so checks and writes succeed again.
  EXPECT_TRUE(CheckHive(THive::LocalMachine));
  EXPECT_EQ(Helper({"set", kKey, "AGSID", "site-7"}).code, 0);
}

TEST_F(MachineStore, NewFolderGetsTheGroupAndModesOfTheStore) {
  Set("ServiceIP", "10.0.0.5");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
  // The folder made by the first write is group-writable with the setgid bit, so files created in
  // it take the folder's group.
  EXPECT_EQ(st.st_mode & 07777, mode_t(02775));
  // The group is checked only on systems where kMachineStoreGroup exists.
  if (const group* g = ::getgrnam(kMachineStoreGroup)) {
    EXPECT_EQ(st.st_gid, g->gr_gid);
  }
  for (const QString& file : {RegistryHivePath(THive::LocalMachine), LastGoodHivePath(THive::LocalMachine)}) {
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // Both files are 0664: members of the group may write them, everyone else may only read.
    EXPECT_EQ(st.st_mode & 0777, mode_t(0664)) << file.toStdString();
  }
}

// Root may write anywhere, so "may not write" is made with a path no one can
// create (a folder below a file) and, where the system allows, by running
// the other program as an unprivileged user.
TEST_F(MachineStore, FolderThatCannotBeCreatedRefusesWritesWithoutMovingTheStore) {
  Put(dir.filePath("plainfile"), "x");
  // The variable is set again because SetUp pointed it at a path that can be created.
  store = dir.filePath("plainfile/registry");
  qputenv("SONDEL_REGISTRY_DIR", store.toLocal8Bit());
  TRegistry reg(gHiveRootSystem);
  // Even root cannot create a folder below a plain file, so the write fails and the error names
  // the folder.
  EXPECT_FALSE(reg.OpenKey(kKey, true));
  EXPECT_TRUE(reg.LastError().contains(store)) << reg.LastError().toStdString();
  EXPECT_FALSE(reg.LastError().contains("adduser")) << "no group helps here";
  EXPECT_EQ(Value("ServiceIP"), "");
  // The failure must not lead to a store created under HOME instead.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("home/.local/share/sondel")));
}

TEST_F(MachineStore, UserWhoMayNotWriteReadsTheSameSettingsAndIsToldHowToJoin) {
  // This process writes first, creating the store, so the other program has a value to read.
  Set("ServiceIP", "10.0.0.5");
  QStringList asUser;
  if (::geteuid() == 0) {
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is needed to run a program as another user";
    // As root, the helper runs as another user with no supplementary groups, and both folders are
    // opened for others to read.
    asUser = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(store).constData(), 0755);
    // The helper answers 2 to no arguments; anything else: it cannot run as that user here.
    if (Helper({}, asUser).code != 2) GTEST_SKIP() << "the test helper cannot run as an unprivileged user here";
  } else {
    ::chmod(QFile::encodeName(store).constData(), 0555);
  }
  // Reading needs no write permission and returns the value this process wrote.
  const Run read = Helper({"get", kKey, "ServiceIP"}, asUser);
  EXPECT_EQ(read.code, 0) << read.err.toStdString();
  EXPECT_EQ(read.out, "10.0.0.5");

  // The hive bytes before the attempt show that the refused write changed nothing.
  const QByteArray before = Get(RegistryHivePath(THive::LocalMachine));
  // The folder mode is set back right after this call, before any check, so the temporary folder
  // can still be removed.
  const Run write = Helper({"set", kKey, "ServiceIP", "10.9.9.9"}, asUser);
  ::chmod(QFile::encodeName(store).constData(), 02775);
  EXPECT_EQ(write.code, 1);
  EXPECT_TRUE(write.err.contains(store)) << write.err.toStdString();
  // The refusal names the store's group and how to join it.
  EXPECT_TRUE(write.err.contains("group \"sondel\"") && write.err.contains("adduser")) << write.err.toStdString();
  EXPECT_EQ(Get(RegistryHivePath(THive::LocalMachine)), before);
}
}  // namespace

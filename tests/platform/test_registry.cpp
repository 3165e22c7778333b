/*
 * Exercises TRegistry on hive files in an isolated folder: where each hive lives, typed values,
 * case-insensitive names that keep their first spelling, the rules for opening keys and relative
 * paths, deletion, exact floats, and writes from several handles, threads and processes that must
 * all survive. Each TRegistry is a handle holding a root hive and an open key; a handle created
 * later reads from the file what earlier handles wrote.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <atomic>
#include <cmath>
#include <thread>
#include <limits>

#include "platform/hivestore.h"
#include "platform/registry.h"

#include "tests/support/isolatedenvironment.h"

namespace {
class Registry : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(env.IsValid()); }
  // env is declared before dir so that it is built first; dir takes the registry folder from it.
  TIsolatedEnvironment env{TIsolatedEnvironment::kDeferSettings};
  QDir dir{env.RegistryDir()};
};

TEST_F(Registry, HivesLiveInTheNamedFolder) {
  EXPECT_EQ(RegistryHivePath(THive::LocalMachine), dir.filePath("machine.json"));
  EXPECT_EQ(RegistryHivePath(THive::CurrentUser), dir.filePath("user.json"));
  EXPECT_EQ(RegistryHivePath(THive::ClassesRoot), dir.filePath("classes.json"));

  TRegistry machine(gHiveRootSystem), user(gHiveRootUser);
  ASSERT_TRUE(machine.OpenKey("\\Software\\Nordvane\\Sondel", true));
  ASSERT_TRUE(machine.WriteString("ServiceIP", "10.0.0.5"));
  EXPECT_TRUE(QFile::exists(dir.filePath("machine.json")));
  // The user hive does not see a key written to the machine hive.
  EXPECT_FALSE(user.KeyExists("\\Software\\Nordvane\\Sondel"));  // hives are separate
  ASSERT_TRUE(user.OpenKey("\\Software\\Nordvane\\Sondel", true));
  EXPECT_FALSE(user.ValueExists("ServiceIP"));
}

TEST_F(Registry, TypedValuesRoundTripAndReportTheirType) {
  TRegistry reg(gHiveRootSystem);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Nordvane\\Sondel", true));
  const QByteArray blob("\x00\x01\xFF\x7F", 4);
  ASSERT_TRUE(reg.WriteString("Text", QStringLiteral("caf\u00E9 \u20AC")));
  ASSERT_TRUE(reg.WriteString("Empty", ""));
  ASSERT_TRUE(reg.WriteInteger("Port", 2112));
  ASSERT_TRUE(reg.WriteInteger("Negative", -5));
  ASSERT_TRUE(reg.WriteBinaryData("Blob", blob));
  ASSERT_TRUE(reg.WriteFloat("LowTemp", -12.75));

  TRegistry other(gHiveRootSystem);  // a fresh reader sees the file, not a cache
  // Key paths and value names match without regard to letter case.
  ASSERT_TRUE(other.OpenKeyReadOnly("\\software\\NORDVANE\\sondel"));
  bool ok = false;
  EXPECT_EQ(other.ReadString("text", &ok), QStringLiteral("caf\u00E9 \u20AC"));
  EXPECT_TRUE(ok);
  EXPECT_EQ(other.ReadString("Empty", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(other.ReadInteger("PORT", &ok), 2112);
  EXPECT_TRUE(ok);
  EXPECT_EQ(other.ReadInteger("Negative"), -5);
  EXPECT_EQ(other.ReadBinaryData("Blob", &ok), blob);
  EXPECT_TRUE(ok);
  EXPECT_EQ(other.ReadFloat("LowTemp", &ok), -12.75);
  EXPECT_TRUE(ok);
  // A float is stored as 8 raw bytes, so it can also be read as binary data and reports rdBinary
  // below.
  EXPECT_EQ(other.ReadBinaryData("LowTemp").size(), 8);

  const struct {
    const char* name;
    TRegDataType type;
  } types[] = {{"Text", TRegDataType::rdString},
               {"Port", TRegDataType::rdInteger},
               {"Blob", TRegDataType::rdBinary},
               {"LowTemp", TRegDataType::rdBinary},
               {"Nothing", TRegDataType::rdUnknown}};
  for (const auto& t : types) EXPECT_EQ(other.GetDataType(t.name), t.type) << t.name;

  // Wrong type or missing: empty result, ok false.
  EXPECT_EQ(other.ReadInteger("Text", &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(other.ReadString("Port", &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(other.ReadFloat("Blob", &ok), 0);  // not 8 bytes
  EXPECT_FALSE(ok);
  EXPECT_EQ(other.ReadString("Missing", &ok), "");
  EXPECT_FALSE(ok);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  TRegistry reg(gHiveRootSystem);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Nordvane\\Sondel\\Tx7", true));
  ASSERT_TRUE(reg.WriteString("ServiceIP", "a"));
  // A write under another spelling replaces the value but keeps the first spelling, so only
  // ServiceIP is listed.
  ASSERT_TRUE(reg.WriteString("serviceip", "b"));
  ASSERT_TRUE(reg.WriteInteger("SERVICEIP", 3));  // a rewrite may change the type
  EXPECT_EQ(reg.GetValueNames(), QStringList{"ServiceIP"});
  EXPECT_EQ(reg.ReadInteger("ServiceIp"), 3);

  // Reopening in different case creates no new key; the parent still lists only Tx7, as first
  // written.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\nordvane\\SONDEL\\tx7", true));
  ASSERT_TRUE(reg.OpenKey("\\Software\\Nordvane\\Sondel", false));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"Tx7"});
}

TEST_F(Registry, OpenKeyRulesAndRelativePaths) {
  TRegistry reg(gHiveRootSystem);
  // Opening a missing key without create fails and leaves no key open, so CurrentPath stays empty.
  EXPECT_FALSE(reg.OpenKey("\\Software\\Nordvane", false));
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software"));
  EXPECT_FALSE(reg.KeyExists("\\Software"));
  EXPECT_EQ(reg.CurrentPath(), "");

  ASSERT_TRUE(reg.OpenKey("\\Software\\Nordvane", true));
  EXPECT_EQ(reg.CurrentPath(), "\\Software\\Nordvane");
  ASSERT_TRUE(reg.OpenKey("Sondel\\LogRate", true));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "\\Software\\Nordvane\\Sondel\\LogRate");
  EXPECT_TRUE(reg.KeyExists("\\Software\\Nordvane\\Sondel\\LogRate"));
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentPath(), "\\Software\\Nordvane\\Sondel\\LogRate");  // failure keeps the open key

  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("Software\\Nordvane"));  // no open key: relative to the root
  // A trailing backslash is accepted.
  EXPECT_TRUE(reg.KeyExists("\\Software\\Nordvane\\"));
  // A doubled backslash gives an empty path component, which is invalid both for opening and for
  // lookup.
  for (const char* bad : {"\\Software\\\\Nordvane", "\\\\", "a\\\\b"}) {
    EXPECT_FALSE(reg.OpenKey(bad, true)) << bad;
    EXPECT_FALSE(reg.KeyExists(bad)) << bad;
  }

  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Nordvane"));
  // A key opened read-only refuses writes and deletes.
  EXPECT_FALSE(reg.WriteString("X", "y"));
  EXPECT_FALSE(reg.DeleteValue("X"));
  EXPECT_FALSE(reg.ValueExists("X"));

  // Changing the root hive closes the open key; the user hive is separate, so Software is absent
  // there.
  reg.SetRootKey(gHiveRootUser);
  EXPECT_EQ(reg.RootKey(), gHiveRootUser);
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_FALSE(reg.KeyExists("\\Software"));
}

TEST_F(Registry, DeleteKeysAndValues) {
  TRegistry reg(gHiveRootSystem);
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
  ASSERT_TRUE(reg.WriteInteger("deep", 1));
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  ASSERT_TRUE(reg.WriteInteger("One", 1));
  ASSERT_TRUE(reg.WriteInteger("Two", 2));
  // Value names ignore case, so "one" deletes One; the second delete fails because the value is
  // gone.
  EXPECT_TRUE(reg.DeleteValue("one"));
  EXPECT_FALSE(reg.DeleteValue("one"));
  EXPECT_EQ(reg.GetValueNames(), QStringList{"Two"});

  EXPECT_TRUE(reg.DeleteKey("b"));  // relative, with everything below
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  // Deleting a key that is already gone fails instead of succeeding quietly.
  EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
  EXPECT_FALSE(reg.DeleteKey("\\"));  // the root stays
  EXPECT_TRUE(reg.KeyExists("\\A"));

  // Writing into a key that another handle deleted fails instead of recreating it.
  TRegistry holder(gHiveRootSystem);
  ASSERT_TRUE(holder.OpenKey("\\A\\Gone", true));
  ASSERT_TRUE(reg.DeleteKey("\\A\\Gone"));
  // The holder still has the deleted key open, but its write is refused and the key is not made
  // again.
  EXPECT_FALSE(holder.WriteString("x", "y"));
  EXPECT_FALSE(reg.KeyExists("\\A\\Gone"));
}

TEST_F(Registry, FloatsKeepEveryBit) {
  TRegistry reg(gHiveRootSystem);
  ASSERT_TRUE(reg.OpenKey("\\F", true));
  // Signed zero, a repeating fraction, a value near the largest double and a negative subnormal
  // would each show any loss from a round trip through text.
  for (double v : {0.0, -0.0, 1.0 / 3, 1e308, -4.9e-324, 21.45}) {
    ASSERT_TRUE(reg.WriteFloat("v", v));
    const double back = reg.ReadFloat("v");
    // signbit is compared because -0.0 == 0.0 holds, so equality alone would miss a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(v));
    EXPECT_EQ(back, v);
  }
  // Little-endian IEEE layout, as the Windows registry stores it.
  ASSERT_TRUE(reg.WriteFloat("one", 1.0));
  EXPECT_EQ(reg.ReadBinaryData("one"), QByteArray("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
}

TEST_F(Registry, IndependentHandlesLoseNoWrites) {
  // Interleaved handles each write their own key; every value survives.
  TRegistry a(gHiveRootSystem), b(gHiveRootSystem);
  ASSERT_TRUE(a.OpenKey("\\K\\A", true));
  ASSERT_TRUE(b.OpenKey("\\K\\B", true));
  // Writes alternate between the handles; if one wrote back a stale copy of the file, the other's
  // values would be lost and a count below would fall under 20.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(a.WriteInteger(QString("a%1").arg(i), i));
    ASSERT_TRUE(b.WriteInteger(QString("b%1").arg(i), i));
  }
  EXPECT_EQ(a.GetValueNames().size(), 20);
  EXPECT_EQ(b.GetValueNames().size(), 20);
}

TEST_F(Registry, ThreadsWritingAtOnceLoseNothing) {
  const int kThreads = 4, kCount = 15;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      TRegistry reg(gHiveRootSystem);
      for (int i = 0; i < kCount; ++i)
        if (!reg.OpenKey(QString("\\T\\t%1").arg(t), true) || !reg.WriteInteger(QString("v%1").arg(i), i)) ++failures;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  TRegistry reg(gHiveRootSystem);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_TRUE(reg.OpenKeyReadOnly(QString("\\T\\t%1").arg(t)));
    EXPECT_EQ(reg.GetValueNames().size(), kCount) << t;
  }
}

TEST_F(Registry, SeveralProgramsWritingAtOnceLoseNothing) {
  const int kWorkers = 4, kCount = 20;
  std::vector<std::unique_ptr<QProcess>> procs;
  for (int w = 0; w < kWorkers; ++w) {
    auto p = std::make_unique<QProcess>();
    // Each worker gets its own name and a count; below it must have written v0 to v19 in
    // \Stress\w<n> and names w<n>_<i> in \Stress\Shared.
    p->start(QStringLiteral(REGISTRY_WRITER), {QString("w%1").arg(w), QString::number(kCount)});
    ASSERT_TRUE(p->waitForStarted(30000));
    procs.push_back(std::move(p));
  }
  for (auto& p : procs) {
    ASSERT_TRUE(p->waitForFinished(300000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  TRegistry reg(gHiveRootSystem);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Stress\\Shared"));
  const QStringList shared = reg.GetValueNames();
  // 4 workers by 20 values gives 80 names in the shared key, so no concurrent write replaced
  // another.
  EXPECT_EQ(shared.size(), kWorkers * kCount);
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_TRUE(reg.OpenKeyReadOnly(QString("\\Stress\\w%1").arg(w)));
    for (int i = 0; i < kCount; ++i) {
      bool ok = false;
      EXPECT_EQ(reg.ReadInteger(QString("v%1").arg(i), &ok), i);
      EXPECT_TRUE(ok) << w << "/" << i;
    }
    // Only each worker's last name is checked here; the total count above covers the rest.
    EXPECT_TRUE(shared.contains(QString("w%1_%2").arg(w).arg(kCount - 1)));
  }
  // No lock or temporary files left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"machine.json", "machine.json.last-good"}));
}
}  // namespace

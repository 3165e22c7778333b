// The service and the store it shares with every user: the unit passes a
// store moved from its default place, and a machine hive that cannot be read
// stops the service from starting on defaults.
#include <QDir>
#include <QFile>

#include "tests/service_host/hostfixture.h"
#include "platform/hivestore.h"
#include "service_host/sondeldatalogmain.h"
#include "service_host/systemdunit.h"

// StoreEnvironment yields entries only for settings off their defaults. The default registry
// folder (here with a trailing slash) yields none, a folder with a space is passed as is, and a
// key file is passed by its path.
TEST_F(HostTest, UnitPassesTheStoreOnlyWhenItIsNotTheDefault) {
  const struct {
    QByteArray registry, keyFile;
    QStringList expected;
  } cases[] = {
      {"/var/lib/sondel/registry/", "", {}},
      {"/srv/site a/registry", "", {"SONDEL_REGISTRY_DIR=/srv/site a/registry"}},
      {"", "/etc/sondel/store.key", {"SONDEL_STORE_KEY_FILE=/etc/sondel/store.key"}},
  };
  // Cleared so each result holds only what that case sets.
  env.Set("SONDEL_APP_DIR", QByteArray());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registry.toStdString() + c.keyFile.toStdString());
    env.Set("SONDEL_REGISTRY_DIR", c.registry.isEmpty() ? QByteArray() : c.registry);
    env.Set("SONDEL_STORE_KEY_FILE", c.keyFile.isEmpty() ? QByteArray() : c.keyFile);
    EXPECT_EQ(StoreEnvironment(), c.expected);
  }
  // In the unit text, a percent sign is doubled and quotes are escaped with a backslash inside the
  // quoted Environment value.
  EXPECT_TRUE(SystemdUnitText("/usr/bin/sondeldatalog", {"SONDEL_REGISTRY_DIR=/srv/50% \"x\""})
                  .contains("\nEnvironment=\"SONDEL_REGISTRY_DIR=/srv/50%% \\\"x\\\"\"\n"));
}

// The program must exit 1, name the hive on standard error, and write the same refusal to the log
// in the registry folder.
TEST_F(HostTest, UnreadableMachineSettingsStopTheStart) {
  RegisterEngine();
  ConfigureEngine(60, 0);
  const QString hive = RegistryHivePath(THive::LocalMachine);
  // Both the hive and its last-good copy are overwritten with 64 zero bytes, so the start has
  // neither to read.
  for (const QString& f : {hive, LastGoodHivePath(THive::LocalMachine)}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(64, '\0'));
  }
  QProcess p;
  p.start(Bin("sondeldatalog"), {});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_TRUE(err.contains("Refusing to start") && err.contains(hive)) << err.toStdString();
  QFile log(env.RegistryDir() + "/sondeldatalog.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString logged = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(logged.contains("did not start: Refusing to start") && logged.contains(hive)) << logged.toStdString();
}

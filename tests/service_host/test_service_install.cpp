// INSTALL / UNINSTALL write and remove the unit (never the real systemd).
#include <QDir>
#include <QFile>

#include "tests/service_host/hostfixture.h"

namespace {
struct TRun {
  int code;
  QString out, err;
};
}  // namespace

class InstallTest : public HostTest {
 protected:
  // Runs the service program and waits up to a minute for it to end.
  TRun Host(const QStringList& args) {
    QProcess p;
    p.start(Bin("sondeldatalog"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
  }
  // The unit file INSTALL writes under the folder SetUp points the unit folder to.
  QString Unit() const { return env.Root() + "/units/RFDataLogService.service"; }
};

// The unit names the canonical path of the program and passes the environment's registry and
// program folders as Environment lines.
TEST_F(InstallTest, InstallWritesTheUnitAndUninstallRemovesIt) {
  const TRun installed = Host({"INSTALL"});
  EXPECT_EQ(installed.code, 0) << installed.err.toStdString();
  EXPECT_EQ(installed.out, "Service RFDataLogService unit written to " + Unit() + "\n");
  QFile unit(Unit());
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(unit.readAll());
  EXPECT_EQ(text, QString("[Unit]\nDescription=Sondel Data Service\nAfter=network.target\n\n[Service]\nType=simple\n"
                          "ExecStart=%1\nEnvironment=\"SONDEL_REGISTRY_DIR=%2\"\nEnvironment=\"SONDEL_APP_DIR=%3\"\n"
                          "Restart=on-failure\nKillSignal=SIGTERM\n\n[Install]\n"
                          "WantedBy=multi-user.target\n")
                      .arg(QFileInfo(Bin("sondeldatalog")).canonicalFilePath(), env.RegistryDir(), env.AppDir()));

  // The slash form in lower case is accepted as UNINSTALL, and SILENT leaves standard output
  // empty.
  const TRun removed = Host({"/uninstall", "SILENT"});
  EXPECT_EQ(removed.code, 0);
  EXPECT_EQ(removed.out, "");
  EXPECT_FALSE(QFile::exists(Unit()));
}

// SILENT is accepted before the command as well as after it.
TEST_F(InstallTest, SilentInstallSaysNothingAndBadSwitchIsRefused) {
  EXPECT_EQ(Host({"SILENT", "INSTALL"}).out, "");
  EXPECT_TRUE(QFile::exists(Unit()));
  const TRun bad = Host({"START"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(bad.err.contains("unknown switch START"));
}

// No engine is registered here, so a plain run exits 1 and its error names both the class
// identifier and the registration tool.
TEST_F(InstallTest, UnregisteredEngineEndsTheProgramWithItsIdentifier) {
  const TRun run = Host({});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.contains("{E0DA3712-F050-4A31-9F60-1746CC4E7F6C}")) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("sondel-regsvr"));
}

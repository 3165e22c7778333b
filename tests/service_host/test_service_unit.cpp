// The unit an installed service host writes: the system user, a read-only
// system with the state folders writable, and no more of the machine than
// the service needs (an exposure of at most 2.0 by systemd-analyze).
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "service_host/systemdunit.h"
#include "tests/support/toolrunner.h"

namespace {
TEST(ServiceUnit, InstalledUnitRunsConfinedAsTheServiceUser) {
  // The sandbox gives the user, which also serves as the group, and the folders left writable.
  const QString text =
      SystemdUnitText("/usr/bin/sondeldatalog", {}, {"sondel", {"/var/lib/sondel", "/srv/sondel data"}});
  // Each writable folder gets a leading '-' (systemd then skips it if absent), and a folder with a
  // space is quoted whole.
  EXPECT_TRUE(
      text.startsWith("[Unit]\nDescription=Sondel Data Service\nAfter=network.target\n\n[Service]\n"
                      "Type=simple\nExecStart=/usr/bin/sondeldatalog\n"
                      "User=sondel\nGroup=sondel\nUMask=0002\n"
                      "ProtectSystem=strict\nReadWritePaths=-/var/lib/sondel \"-/srv/sondel data\"\n"
                      "ProtectHome=yes\n"))
      << text.toStdString();
  // These hardening lines are checked by presence only, so their order within the service section
  // may change.
  for (const char* line : {"NoNewPrivileges=yes\n", "PrivateTmp=yes\n", "CapabilityBoundingSet=\n",
                           "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n", "SystemCallFilter=@system-service\n",
                           "SystemCallErrorNumber=EPERM\n"})
    EXPECT_TRUE(text.contains(line)) << line;
  // The restart policy, stop signal and install target close the unit after the sandbox lines.
  EXPECT_TRUE(text.endsWith("Restart=on-failure\nKillSignal=SIGTERM\n\n[Install]\nWantedBy=multi-user.target\n"));
}

// A writable folder under /home turns ProtectHome from yes to read-only.
TEST(ServiceUnit, FolderInAHomeKeepsHomesReadable) {
  const QString text = SystemdUnitText("/usr/bin/sondeldatalog", {}, {"sondel", {"/var/lib/sondel", "/home/lab/data"}});
  EXPECT_TRUE(text.contains("ProtectHome=read-only\n"));
  EXPECT_FALSE(text.contains("ProtectHome=yes\n"));
}

TEST(ServiceUnit, ExposureOfTheInstalledUnitIsAtMostTwo) {
  const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
  // Skipped, not failed, where systemd-analyze is not installed.
  if (analyze.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString unit = dir.filePath("RFDataLogService.service");
  QFile f(unit);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(SystemdUnitText("/usr/bin/sondeldatalog", {}, {"sondel", {"/var/lib/sondel"}}).toUtf8());
  f.close();
  QProcess p;
  // Merged channels, so the exposure line is found whichever stream it is written to.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(analyze, {"security", "--offline=yes", unit});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAll());
  // Captures the decimal overall exposure, for example 1.9, which must not exceed 2.0.
  const auto m = QRegularExpression("Overall exposure level for \\S+: (\\d+\\.\\d+)").match(out);
  ASSERT_TRUE(m.hasMatch()) << out.toStdString();
  EXPECT_LE(m.captured(1).toDouble(), 2.0) << out.toStdString();
}

// A program run from the build folder gets an empty sandbox: no user and no writable folders.
TEST(ServiceUnit, BuildFolderProgramGetsNoSandbox) {
  const TUnitSandbox s = InstalledSandbox(BinDir() + "/sondeldatalog");
  EXPECT_TRUE(s.user.isEmpty());
  EXPECT_TRUE(s.writablePaths.isEmpty());
}
}  // namespace

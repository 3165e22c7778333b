// The service program's switches as a user meets them.
#include <QFile>

#include "tests/service_host/hostfixture.h"

namespace {
// Exit code plus decoded standard output and standard error of one run.
struct TRun {
  int code;
  QString out, err;
};

class ServiceCli : public HostTest {
 protected:
  // Waits up to a minute; the wait is an EXPECT, so a hung run still returns whatever output it
  // gave.
  TRun Host(const QStringList& args) {
    QProcess p;
    p.start(Bin("sondeldatalog"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
  }
};
}  // namespace

// Both uninstalls exit 0; only the message tells whether a unit was removed.
TEST_F(ServiceCli, UninstallTwiceSaysThereWasNothingToRemove) {
  ASSERT_EQ(Host({"INSTALL"}).code, 0);
  const TRun first = Host({"UNINSTALL"});
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.out, "Service RFDataLogService removed\n");
  const TRun second = Host({"UNINSTALL"});
  EXPECT_EQ(second.code, 0);
  EXPECT_EQ(second.out, "Service RFDataLogService is not installed: nothing to remove\n");
}

// --version must print exactly one line. An unknown switch exits with 2 and its message goes to
// standard error.
TEST_F(ServiceCli, HelpVersionAndBadSwitches) {
  const TRun help = Host({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.startsWith("usage: sondeldatalog")) << help.out.toStdString();
  const TRun version = Host({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.count('\n'), 1);
  EXPECT_TRUE(version.out.startsWith("sondeldatalog ")) << version.out.toStdString();
  const TRun bad = Host({"START"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err, "sondeldatalog: unknown switch START (see sondeldatalog --help)\n");
}

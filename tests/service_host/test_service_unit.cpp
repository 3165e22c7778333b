// The unit an installed service host writes: the system user, a read-only
// system with the state folders writable, no new privileges, a private /tmp.
#include <gtest/gtest.h>

#include "service_host/systemdunit.h"
#include "toolrunner.h"

namespace {
TEST(ServiceUnit, InstalledUnitRunsConfinedAsTheServiceUser) {
  const QString text =
      SystemdUnitText("/usr/bin/sondeldatalog", {}, {"sondel", {"/var/lib/sondel", "/srv/sondel data"}});
  EXPECT_EQ(text,
            "[Unit]\nDescription=Sondel Data Service\nAfter=network.target\n\n[Service]\nType=simple\n"
            "ExecStart=/usr/bin/sondeldatalog\n"
            "User=sondel\nGroup=sondel\nUMask=0002\n"
            "ProtectSystem=strict\nReadWritePaths=-/var/lib/sondel \"-/srv/sondel data\"\n"
            "NoNewPrivileges=yes\nPrivateTmp=yes\n"
            "Restart=on-failure\nKillSignal=SIGTERM\n\n[Install]\nWantedBy=multi-user.target\n");
}

TEST(ServiceUnit, BuildFolderProgramGetsNoSandbox) {
  const TUnitSandbox s = InstalledSandbox(BinDir() + "/sondeldatalog");
  EXPECT_TRUE(s.user.isEmpty());
  EXPECT_TRUE(s.writablePaths.isEmpty());
}
}  // namespace

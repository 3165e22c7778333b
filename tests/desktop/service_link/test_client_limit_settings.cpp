// The reply limits come from the settings; values that are not positive keep
// the defaults.
#include <gtest/gtest.h>

#include "desktop/service_link/rftcpclient.h"
#include "webalarm_test_support.h"

namespace {

// A service that answers "FILES " with ten names.
bool TenFilesWithLineLimit(int maxLines) {
  webalarm_test::THermeticSettings settings;
  gSondelSettings->SetIntegerValue(TRfTCPClientConnection::kReplyMaxLinesKey, maxLines);
  webalarm_test::TScriptedServer server([](QTcpSocket& s) {
    webalarm_test::TScriptedServer::Send(s, "hello\r\n");
    webalarm_test::TScriptedServer::ReadLine(s);
    QByteArray reply;
    for (int i = 0; i < 10; ++i) reply += "f" + QByteArray::number(i) + ".drc\r\n";
    webalarm_test::TScriptedServer::Send(s, reply + "END\r\n");
    webalarm_test::TScriptedServer::ReadLine(s);
  });
  TRfTCPClientConnection client;
  client.SetServer(QStringLiteral("127.0.0.1"), server.Port());
  QStringList names;
  return client.GetFileList(names);
}

TEST(ClientLimitSettings, LineLimitComesFromTheSettings) {
  EXPECT_FALSE(TenFilesWithLineLimit(5));
  EXPECT_TRUE(TenFilesWithLineLimit(12));  // greeting, ten names, "END"
  EXPECT_TRUE(TenFilesWithLineLimit(0));
  EXPECT_TRUE(TenFilesWithLineLimit(-3));
}

}  // namespace

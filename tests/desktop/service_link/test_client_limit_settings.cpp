// The reply limits come from the settings; values that are not positive keep
// the defaults.
#include <gtest/gtest.h>

#include "desktop/service_link/rftcpclient.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/support/loggingservicepeer.h"

namespace {

// A service that answers "FILES " with ten names.
bool TenFilesWithLineLimit(int maxLines) {
  TIsolatedEnvironment env;
  gSondelSettings->SetIntegerValue(TRfTCPClientConnection::kReplyMaxLinesKey, maxLines);
  QByteArray reply;
  for (int i = 0; i < 10; ++i) reply += "f" + QByteArray::number(i) + ".drc\r\n";
  TLoggingServicePeer service({TScriptedExchange::Reply(reply + "END\r\n")});
  TRfTCPClientConnection client;
  client.SetServer(QStringLiteral("127.0.0.1"), service.Port());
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

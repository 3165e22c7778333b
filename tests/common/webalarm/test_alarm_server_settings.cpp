// The servers and time-outs the settings store hands to the XML-RPC layer.
#include "common/webalarm/alarmserversettings.h"
#include "nvlib/xmlrpc/nvxmlrpcsecure.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/scriptedserver.h"

#include <gtest/gtest.h>

namespace {

// A fresh environment gives a 10000 ms connect time-out and a 30000 ms call time-out. A later
// AGCallTimeout change shows on the next AlarmServerHttpOptions call.
TEST(AlarmServerSettings, TimeOutsComeFromTheSettings) {
  TIsolatedEnvironment env;
  EXPECT_EQ(AlarmServerHttpOptions().ConnectTimeoutMs, 10000);
  EXPECT_EQ(AlarmServerHttpOptions().CallTimeoutMs, 30000);
  gSondelSettings->SetIntegerValue(QStringLiteral("AGCallTimeout"), 5000);
  EXPECT_EQ(AlarmServerHttpOptions().CallTimeoutMs, 5000);
}

// The configured server is a local port with nothing listening. Until ApplyAlarmServerSettings
// copies the servers into the call, Deliver sends nothing and returns false. After that it tries
// the connection and throws.
TEST(AlarmServerSettings, CallTakesTheConfiguredServers) {
  TIsolatedEnvironment env;
  gSondelSettings->SetAlarmgateServers(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()));
  NvXMLRPCSecure::SetCryptoKey(QStringLiteral("pass"));
  TXMLRPCSecure call;
  call.SetRPC(QStringLiteral("x"));
  call.SetSID(QStringLiteral("S"));
  EXPECT_FALSE(call.Deliver(QString())) << "no server handed in: nothing is sent";
  ApplyAlarmServerSettings(call);
  EXPECT_THROW(call.Deliver(QString()), ENvHttpError) << "the configured server was tried";
}

}  // namespace

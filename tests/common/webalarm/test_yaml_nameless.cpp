// An answer line that starts with ": " carries a value without a name.
#include "common/webalarm/xmlrpccalls.h"

#include <gtest/gtest.h>

TEST(YamlResponse, LineWithoutANameGivesNoTag) {
  TXMLRPCVerify call;
  EXPECT_TRUE(call.ProcessResponse(QStringLiteral("---\r\n: AG_RPC_OK\r\n:res_code: BEACON_UNKNOWN\r\n: x: y\r\n")));
  EXPECT_EQ(call.Tags(), QStringList{QStringLiteral("res_code=BEACON_UNKNOWN")});
  EXPECT_EQ(call.GetTags(QString()), QString());
  EXPECT_EQ(call.GetErrorCode(), QStringLiteral("BEACON_UNKNOWN"));
}

// The alarm calls' transport: plain http only on this machine unless a site allows it.
#include "nvlib/xmlrpc/nvhttppost.h"

#include <gtest/gtest.h>

TEST(HttpPostScheme, PlainHttpToAnotherMachineIsRefusedBeforeConnecting) {
  TNvHttpOptions options;
  options.ConnectTimeoutMs = 2000;
  options.CallTimeoutMs = 2000;
  try {
    PostFormLines(QStringLiteral("http://192.0.2.1/system_sondel/api"), {QStringLiteral("a=b")}, options);
    ADD_FAILURE() << "posted over plain http";
  } catch (const ENvHttpError& e) {
    EXPECT_NE(std::string(e.what()).find("plain http is used only on this machine"), std::string::npos) << e.what();
  }
  // On this machine plain http is tried (and here finds nobody listening).
  try {
    PostFormLines(QStringLiteral("http://127.0.0.1:1/system_sondel/api"), {QStringLiteral("a=b")}, options);
  } catch (const ENvHttpError& e) {
    EXPECT_EQ(std::string(e.what()).find("plain http"), std::string::npos) << e.what();
  }
}

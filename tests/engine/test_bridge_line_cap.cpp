// The bridge reads its inquiries through the protocol's line socket: an
// over-long line ends the inquiry with what came before it.
#include "engine/rfalarmgatebridge.h"

#include "tests/engine/bridge_test_support.h"
#include "common/linesocket/rflinesocket.h"

#include <gtest/gtest.h>

namespace {

TEST(BridgeLineCap, OverLongLineEndsTheInquiry) {
  TIsolatedEnvironment env;
  const QByteArray endless(TRfLineSocket::kMaxLineBytes + 4096, 'x');
  bridge_test::TLoggingService service("OK\r\nA\r\n1\r\n" + endless + "\r\nB\r\n1\r\nEND\r\nx\r\n",
                                       "OK\r\n1 2 3\r\n" + endless + "\r\nEND\r\nx\r\n");
  gSondelSettings->SetSystemPort(service.Port());
  TRFAlarmGateBridge bridge;
  bridge.UpdateReceivers();
  bridge.UpdateTransmitters();
  EXPECT_EQ(bridge.ReceiverList(), QStringList{QStringLiteral("A")});
  EXPECT_EQ(bridge.TransmitterList(), QStringList{QStringLiteral("1 2 3")});
}

}  // namespace

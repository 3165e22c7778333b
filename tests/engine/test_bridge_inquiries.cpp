// The bridge's two inquiries of the local logging service.
#include "engine/rfalarmgatebridge.h"

#include "tests/engine/bridge_test_support.h"

#include <gtest/gtest.h>

namespace {

// One scripted reply and the list the bridge should build from it; Name is passed to SCOPED_TRACE
// so a failing expectation shows which case it came from.
struct TInquiryCase {
  const char* Name;
  QByteArray Reply;
  QStringList Expected;
};

class BridgeInquiries : public ::testing::Test {
 protected:
  // Each call builds its own service, which answers only RCVRS with aReply and TXS with nothing,
  // and its own bridge, so no case sees another's state. It also checks that exactly one command,
  // RCVRS, reached the service before returning the list.
  QStringList Receivers(const QByteArray& aReply) {
    bridge_test::TLoggingService service(aReply, {});
    gSondelSettings->SetSystemPort(service.Port());
    TRFAlarmGateBridge bridge;
    bridge.UpdateReceivers();
    EXPECT_EQ(service.Received(), QStringList{QStringLiteral("RCVRS")});
    return bridge.ReceiverList();
  }
  QStringList Transmitters(const QByteArray& aReply) {
    bridge_test::TLoggingService service({}, aReply);
    gSondelSettings->SetSystemPort(service.Port());
    TRFAlarmGateBridge bridge;
    bridge.UpdateTransmitters();
    EXPECT_EQ(service.Received(), QStringList{QStringLiteral("TXS")});
    return bridge.TransmitterList();
  }

  // Lives as long as the fixture, so it is in place for every service and bridge the helpers
  // create.
  TIsolatedEnvironment fSettings;
};

// The cases pin the reply rules. The first line must equal OK in any letter case, or the list
// stays empty. After it, lines alternate name and type, and only names are kept. Upper-case END in
// either place ends the list, and later lines such as "201 Ok" are ignored. A lower-case end line
// is skipped outright, so in case four A is still read as a name. A closed connection keeps every
// name read so far, including the final "B" that has no line break.
TEST_F(BridgeInquiries, ReceiverRepliesKeepNamesAndDropTypes) {
  const TInquiryCase cases[] = {
      {"one receiver", "OK\r\nUSB-1\r\n2\r\nEND\r\n201 Ok\r\n", {"USB-1"}},
      {"two receivers", "OK\r\nA\r\n1\r\nB\r\n4\r\nEND\r\nx\r\n", {"A", "B"}},
      {"first line in any case", "ok\r\nA\r\n1\r\nEND\r\nx\r\n", {"A"}},
      {"lower-case end is neither kept nor the end", "OK\r\nend\r\nA\r\n1\r\nEND\r\nx\r\n", {"A"}},
      {"type line END ends the list", "OK\r\nA\r\nEND\r\nB\r\n1\r\nEND\r\n", {"A"}},
      {"refusal", "ERR\r\nA\r\n1\r\nEND\r\n", {}},
      {"connection closed in the list", "OK\r\nA\r\n1\r\nB", {"A", "B"}},
  };
  for (const TInquiryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Receivers(c.Reply), c.Expected);
  }
}

TEST_F(BridgeInquiries, TransmitterLinesAreKeptAsWritten) {
  const TInquiryCase cases[] = {
      {"lines", "OK\r\n12345 1 ok 21.5\r\n  spaced  \r\nEND\r\nx\r\n", {"12345 1 ok 21.5", "  spaced  "}},
      {"lower-case end inside the list", "ok\r\nT1\r\nend\r\nT2\r\nEND\r\nx\r\n", {"T1", "T2"}},
      {"empty list", "OK\r\nEND\r\nx\r\n", {}},
      {"refusal", "NO\r\nT1\r\nEND\r\n", {}},
      {"connection closed in the list", "OK\r\nT1\r\nT2\r\n", {"T1", "T2"}},
  };
  for (const TInquiryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Transmitters(c.Reply), c.Expected);
  }
}

// The server greets, reads one command line, sends OK and one transmitter line, then stays silent
// while waiting up to 6000 ms for input. The expected list holds only the line read before the
// silence.
TEST_F(BridgeInquiries, StalledReplyEndsWithWhatWasRead) {
  TScriptedServer server([](QTcpSocket& s) {
    TScriptedServer::Send(s, "hello\r\n");
    TScriptedServer::ReadLine(s);
    TScriptedServer::Send(s, "OK\r\nT1\r\n");
    s.waitForReadyRead(6000);  // then silence
  });
  gSondelSettings->SetSystemPort(server.Port());
  TRFAlarmGateBridge bridge;
  bridge.UpdateTransmitters();
  EXPECT_EQ(bridge.TransmitterList(), QStringList{QStringLiteral("T1")});
}

// The same bridge meets two failures in turn. First a server accepts but never sends a greeting.
// Then the port comes from ClosedPort(). Both inquiries must leave their lists empty.
TEST_F(BridgeInquiries, SilentOrMissingServiceGivesEmptyLists) {
  TScriptedServer silent([](QTcpSocket& s) { s.waitForReadyRead(3000); });
  gSondelSettings->SetSystemPort(silent.Port());
  TRFAlarmGateBridge bridge;
  bridge.UpdateReceivers();
  EXPECT_TRUE(bridge.ReceiverList().isEmpty());

  gSondelSettings->SetSystemPort(ClosedPort());
  bridge.UpdateTransmitters();
  EXPECT_TRUE(bridge.TransmitterList().isEmpty());
}

}  // namespace

// The line transport's limits: what one connection may take from its peer.
#include <gtest/gtest.h>

#include "common/linesocket/rflinesocket.h"
#include "tests/support/scriptedserver.h"

namespace {

// One case for each limit: the server sends `sent`, and the first linesBeforeLimit reads must
// succeed before the read that passes the limit.
struct TLimitCase {
  const char* name;
  QByteArray sent;
  TReplyLimits limits;
  int linesBeforeLimit;
};

TEST(LineSocket, PassingALimitLosesTheConnection) {
  const QByteArray longLine = QByteArray(100 * 1024, 'x');  // under the line cap, over the byte limit
  // The middle value is the byte limit and the last the line limit. In the first case each line is
  // 6 bytes: two lines make 12 and fit, and the third would make 18. The third case allows 3
  // lines, so the fourth fails.
  const TLimitCase cases[] = {
      {"bytes of whole lines", "aaaa\r\nbbbb\r\ncccc\r\n", {60 * 1000, 12, 1000}, 2},
      {"bytes of a line still arriving", "ok\r\n" + longLine, {60 * 1000, 64 * 1024, 1000}, 1},
      {"lines", "a\r\nb\r\nc\r\nd\r\n", {60 * 1000, 1024, 3}, 3},
  };
  for (const TLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The server waits for the client to disconnect, so Lost() can come only from the client
    // closing on a passed limit, not from the peer.
    TScriptedServer server([&](QTcpSocket& s) {
      TScriptedServer::Send(s, c.sent);
      s.waitForDisconnected(5000);
    });
    TRfLineSocket socket;
    socket.SetReplyLimits(c.limits);
    ASSERT_TRUE(socket.Open(QStringLiteral("127.0.0.1"), server.Port()));
    for (int i = 0; i < c.linesBeforeLimit; ++i) {
      EXPECT_FALSE(socket.ReadLine().isEmpty());
      EXPECT_FALSE(socket.Lost());
    }
    // The read that passes the limit returns empty and closes the socket, and LimitPassed tells
    // this apart from a peer that went away.
    EXPECT_TRUE(socket.ReadLine().isEmpty());
    EXPECT_TRUE(socket.Lost());
    EXPECT_TRUE(socket.LimitPassed());
    EXPECT_FALSE(socket.IsOpen());
  }
}

TEST(LineSocket, SilentPeerAndClosedPeerAreNoLimit) {
  // The server sends text with no line end and then returns, closing the connection.
  TScriptedServer server([](QTcpSocket& s) { TScriptedServer::Send(s, "partial"); });
  TRfLineSocket socket;
  socket.SetLineTimeoutMs(5000);
  ASSERT_TRUE(socket.Open(QStringLiteral("127.0.0.1"), server.Port()));
  EXPECT_TRUE(socket.WaitForData(5000));
  EXPECT_EQ(socket.ReadLine(), QStringLiteral("partial"));  // what came before the close
  EXPECT_TRUE(socket.Lost());
  // The partial text is still handed out, and losing the peer is not counted as passing a limit.
  EXPECT_FALSE(socket.LimitPassed());
}

}  // namespace

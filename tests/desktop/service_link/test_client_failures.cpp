// Unreachable services, and replies that stall, close early or run on.
#include <QDir>
#include <functional>

#include "tests/desktop/service_link/clientfixture.h"
#include "desktop/data/kvxbiz.h"

// Against a closed port most calls return false and leave their outputs as given; GetAlarmReport
// instead appends a fallback text, and GetConfigTest and StartLogging return true.
TEST_F(ClientTest, UnreachableServiceGivesEachOperationsFallback) {
  TRfTCPClientConnection& c = Unreachable();
  QStringList alarms{"kept"};
  EXPECT_FALSE(c.GetAlarmReport(alarms));
  EXPECT_EQ(alarms, QStringList({"kept", "No report!", "", "Check service status."}));
  QStringList conf{"kept"};
  EXPECT_TRUE(c.GetConfigTest(conf));
  EXPECT_EQ(conf, QStringList({"kept"}));
  QStringList files{"kept"};
  EXPECT_FALSE(c.GetFileList(files));
  EXPECT_EQ(files, QStringList({"kept"}));
  QStringList status{"kept"};
  EXPECT_FALSE(c.GetStatus(status));
  EXPECT_EQ(status, QStringList({"kept"}));
  QStringList rx{"kept"};
  c.GetReceiverList(rx);
  EXPECT_EQ(rx, QStringList({"kept"}));
  QByteArray buffer("keep");
  TDateTime when = 3;
  EXPECT_FALSE(c.GetTransmitterTable(buffer, 8, when, "RX"));
  EXPECT_EQ(buffer, QByteArray("keep"));
  QStringList parts{"kept"};
  EXPECT_FALSE(c.GetVersion(parts, ""));
  EXPECT_FALSE(c.TestArchivePath("/x"));
  EXPECT_FALSE(c.GetHistory(nullptr, nullptr, nullptr));
  EXPECT_FALSE(c.IsLogging());
  EXPECT_FALSE(c.StopLogging());
  EXPECT_TRUE(c.StartLogging());  // its caller shows no error then
  EXPECT_FALSE(c.SendTestAlarm("a@b.c"));
  TTxMod tx{};
  // The preset 42 shows that the count is left unwritten.
  int n = 42;
  c.SendTransmitterCommand("RX", "add", tx, 1, n);
  EXPECT_EQ(n, 42);
  QString local = "x";
  c.FetchDataFile("a.drc", local);
  EXPECT_TRUE(local.isEmpty());
  EXPECT_TRUE(notifier.texts.isEmpty()) << "no message box when the connection cannot be opened";
}

namespace {
// A reply together with how the server ends the connection after it.
struct TBrokenReply {
  const char* name;
  QByteArray reply;
  TScriptedExchange::TEnd end;
};
}  // namespace

TEST_F(ClientTest, ReplyThatNeverClosesEndsTheLoopAsALostConnection) {
  const std::vector<TBrokenReply> cases = {
      {"closed mid list", Lines({"a.drc"}), TScriptedExchange::TEnd::Close},
      {"stalled mid list", Lines({"a.drc"}), TScriptedExchange::TEnd::Stall},
      {"stalled inside a line", QByteArray("a.drc\r\nb.d"), TScriptedExchange::TEnd::Stall},
  };
  for (const TBrokenReply& c : cases) {
    SCOPED_TRACE(c.name);
    notifier.texts.clear();
    notifier.contexts.clear();
    Serve(c.reply, c.end);
    // The second timeout drops to 300 ms, so stalled cases end quickly instead of waiting 5 s.
    client->SetTimeouts(5000, 300);
    QStringList files;
    EXPECT_FALSE(client->GetFileList(files));
    // The line received before the connection was lost stays in the list.
    EXPECT_EQ(files, QStringList({"a.drc"}));
    EXPECT_EQ(notifier.texts, QStringList({"Failed to connect to server"}));
    // Help context 621 goes with a lost connection, unlike 620 for an empty list below.
    EXPECT_EQ(notifier.contexts, QList<int>({621}));
    server->Finish();
    // After the connection is lost the client does not send QUIT.
    EXPECT_FALSE(server->Trailers()[0].contains("QUIT"));
  }
}

TEST_F(ClientTest, EveryListLoopStopsOnAStall) {
  using C = TRfTCPClientConnection;
  // Operations that return nothing report false, so for them only the message is checked.
  const std::vector<std::pair<const char*, std::function<bool(C&)>>> ops = {
      {"alarm",
       [](C& c) {
         QStringList l;
         return c.GetAlarmReport(l);
       }},
      {"conftest",
       [](C& c) {
         QStringList l;
         return c.GetConfigTest(l);
       }},
      {"status",
       [](C& c) {
         QStringList l;
         return c.GetStatus(l);
       }},
      {"testalarm", [](C& c) { return c.SendTestAlarm("a"); }},
      {"rcvrs",
       [](C& c) {
         QStringList l;
         c.GetReceiverList(l);
         return false;
       }},
      {"raw",
       [](C& c) {
         QByteArray b;
         TDateTime t = 0;
         return c.GetTransmitterTable(b, 8, t, "R");
       }},
      {"tx",
       [](C& c) {
         TTxMod tx{};
         int n = 0;
         c.SendTransmitterCommand("R", "reload", tx, -1, n);
         return false;
       }},
  };
  for (const auto& [name, call] : ops) {
    SCOPED_TRACE(name);
    notifier.texts.clear();
    // Three lines and then silence, so every operation is mid-reply when the server stalls.
    Serve(Lines({"OK", "46000", "line"}), TScriptedExchange::TEnd::Stall);
    client->SetTimeouts(5000, 300);
    EXPECT_FALSE(call(*client));
    EXPECT_EQ(notifier.texts, QStringList({"Failed to connect to server"}));
  }
}

TEST_F(ClientTest, OverLongLineIsAProtocolErrorNotAnAllocation) {
  QByteArray reply = "first.drc\r\n";
  // A run 10 bytes longer than kMaxLineBytes sits between two valid lines.
  reply += QByteArray(TRfLineSocket::kMaxLineBytes + 10, 'A');
  reply += "\r\nEND\r\n";
  Serve(reply, TScriptedExchange::TEnd::Close);
  QStringList files;
  EXPECT_FALSE(client->GetFileList(files));
  // The line read before the error is kept.
  EXPECT_EQ(files, QStringList({"first.drc"}));
  EXPECT_EQ(notifier.texts, QStringList({"Failed to connect to server"}));

  // Exactly at the limit is still a line.
  QByteArray atLimit = QByteArray(TRfLineSocket::kMaxLineBytes, 'B') + "\r\nEND\r\n";
  // A line of exactly kMaxLineBytes followed by END must still succeed.
  Serve(atLimit);
  files.clear();
  EXPECT_TRUE(client->GetFileList(files));
  ASSERT_EQ(files.size(), 1);
  EXPECT_EQ(files[0].size(), TRfLineSocket::kMaxLineBytes);
}

TEST_F(ClientTest, EmptyFileListWarnsOnceAndKeepsEarlierEntries) {
  QStringList files{"earlier"};
  // END alone means an empty list: the call returns false, earlier entries stay, and one message
  // is shown with context 620.
  EXPECT_FALSE(Serve(Lines({"END"})).GetFileList(files));
  EXPECT_EQ(files, QStringList({"earlier"}));
  EXPECT_EQ(notifier.texts, QStringList({"Server did not report any files available"}));
  EXPECT_EQ(notifier.contexts, QList<int>({620}));
}

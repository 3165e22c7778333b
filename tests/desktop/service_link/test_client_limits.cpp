// Replies that never end: the total time, byte and line limits of a reply,
// and downloads that fail without leaving a file behind.
#include <QDir>
#include <QFile>

#include "tests/desktop/service_link/clientfixture.h"
#include "desktop/service_link/rfbase64.h"

namespace {
// Returns "<missing>" when the file cannot be opened, so absence compares as an ordinary value.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Leftover download spools, found by their KVX name prefix in the folder.
QStringList SpoolFiles(const QString& dir) { return QDir(dir).entryList({"KVX*"}, QDir::Files); }

// An exchange that sends head, then line count times with gapMs between sends, so the reply never
// reaches a closing line.
TScriptedExchange Streaming(const QByteArray& head, const QByteArray& line, int count, int gapMs) {
  TScriptedExchange e;
  e.reply = head;
  e.stream = line;
  e.streamCount = count;
  e.streamGapMs = gapMs;
  return e;
}

// Limits in the order total time in ms, bytes, lines, each far above what any reply here needs.
const TReplyLimits kGenerous{60 * 1000, 64 * 1024 * 1024, 1000 * 1000};

struct TRunaway {
  const char* name;
  TScriptedExchange exchange;
  TReplyLimits limits;
};

std::vector<TRunaway> Runaways(const QByteArray& head) {
  return {
      {"flood of long lines", Streaming(head, QByteArray(4000, 'A') + "\r\n", 2000, 0), {60 * 1000, 64 * 1024, 1000}},
      {"flood of short lines", Streaming(head, "QUFB\r\n", 20000, 0), {60 * 1000, 64 * 1024 * 1024, 500}},
      {"trickle", Streaming(head, "QUFB\r\n", 400, 50), {300, 64 * 1024 * 1024, 1000 * 1000}},
  };
}
}  // namespace

// A list reply cut by a limit returns false with fewer than 1000 names, shows only the
// lost-connection notice, and never sends QUIT.
TEST_F(ClientTest, ListReplyPastALimitEndsAsALostConnection) {
  for (TRunaway& r : Runaways({})) {
    SCOPED_TRACE(r.name);
    notifier.texts.clear();
    Serve({r.exchange});
    // The first limits govern ordinary replies and the second downloads, as the download test
    // below swaps them.
    client->SetReplyLimits(r.limits, kGenerous);
    QStringList files;
    EXPECT_FALSE(client->GetFileList(files));
    EXPECT_LT(files.size(), 1000);
    EXPECT_EQ(notifier.texts, QStringList({"Failed to connect to server"}));
    server->Finish();
    EXPECT_FALSE(server->Trailers()[0].contains("QUIT"));
  }
}

TEST_F(ClientTest, HistoryPastALimitIsAFailureNotAnEnd) {
  // A closed connection in place of a key ends the history well; a limit
  // ends it badly even there.
  TScriptedExchange e = Streaming({}, "RX1\r\nC:\\a.drc\r\n", 1000, 0);
  Serve({e});
  // Counting the greeting as a line, as the settings test does, eleven lines hold five key and
  // path pairs, so five names are kept before the failure.
  client->SetReplyLimits({60 * 1000, 64 * 1024 * 1024, 11}, kGenerous);
  QStringList names;
  EXPECT_FALSE(client->GetHistory(&names, nullptr, nullptr));
  EXPECT_EQ(names.size(), 5);
}

TEST_F(ClientTest, DownloadPastALimitWritesNothingAndRemovesTheSpool) {
  // The head announces 100000 lines, so only a limit can end these downloads.
  for (TRunaway& r : Runaways("DATA follows\r\n100000\r\n")) {
    SCOPED_TRACE(r.name);
    notifier.texts.clear();
    Serve({r.exchange});
    client->SetReplyLimits(kGenerous, r.limits);
    QString local;
    EXPECT_FALSE(client->FetchDataFile("f.drc", local));
    // Neither the target under dl nor any KVX spool may remain after the failure.
    EXPECT_EQ(ReadAll(TempPath() + "/dl/f.drc"), QByteArray("<missing>"));
    EXPECT_TRUE(SpoolFiles(TempPath()).isEmpty());
    EXPECT_EQ(notifier.texts, QStringList({"Failed to connect to server"}));
  }
}

// Each second download of the same name fails in its own way and must delete the good file the
// first one wrote rather than leave it behind as if it were the new result.
TEST_F(ClientTest, FailedDownloadNeverLeavesTheFileOfAnEarlierOne) {
  const QByteArray good = Lines({"DATA follows", "2", "YWJj", "ZGVm", "END"});
  struct TCase {
    const char* name;
    TScriptedExchange second;
  };
  TScriptedExchange cut;
  cut.reply = Lines({"DATA follows", "2", "YWJj"});
  // The exchange closes after the first data line, before END.
  cut.end = TScriptedExchange::TEnd::Close;
  const std::vector<TCase> cases = {
      {"too few lines", TScriptedExchange::Reply(Lines({"DATA follows", "3", "YWJj", "ZGVm", "END"}))},
      {"too many lines", TScriptedExchange::Reply(Lines({"DATA follows", "1", "YWJj", "ZGVm", "END"}))},
      {"no closing line", cut},
      {"no data for the name", TScriptedExchange::Reply(Lines({"x", "211 Ok"}))},
      {"past a limit", Streaming(Lines({"DATA follows", "1000"}), "YWJj\r\n", 1000, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedExchange first;
    first.reply = good;
    TRfTCPClientConnection& client = Serve({first, c.second});
    // A 100-line download limit lets the good download through but stops the 1000 announced lines
    // of the last case.
    client.SetReplyLimits(kGenerous, {60 * 1000, 64 * 1024 * 1024, 100});
    QString local;
    ASSERT_TRUE(client.FetchDataFile("f.drc", local));
    ASSERT_EQ(ReadAll(local), QByteArray("abcdef"));
    QString again;
    EXPECT_FALSE(client.FetchDataFile("f.drc", again));
    EXPECT_FALSE(QFile::exists(TempPath() + "/dl/f.drc"));
    EXPECT_TRUE(SpoolFiles(TempPath()).isEmpty());
  }
}

TEST_F(ClientTest, DecodeThatCannotWriteIsAFailure) {
  // The target cannot be written: here it is a folder.
  QDir().mkpath(TempPath() + "/dl/f.drc");
  QString local;
  // Decoding into a folder fails, and its spool is still removed.
  EXPECT_FALSE(Serve(Lines({"DATA follows", "1", "YWJj", "END"})).FetchDataFile("f.drc", local));
  EXPECT_TRUE(SpoolFiles(TempPath()).isEmpty());

  // A disk that fills up while decoding.
  const QString spool = TempPath() + "/spool.txt";
  QFile f(spool);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 200 KiB of base64 in a spool, so the decode has far more than one small write to push into
  // /dev/full, which fails writes.
  f.write(QByteArray(200 * 1024, 'x').toBase64());
  f.close();
  // The device exists only on some systems; elsewhere this half is skipped.
  if (QFile::exists("/dev/full")) {
    EXPECT_FALSE(DecodeBase64File(spool, "/dev/full"));
  }
}

// "DATA " downloads: spooling, the announced count, and names that try to
// write outside the download folder.
#include <QDir>
#include <QFile>

#include "tests/desktop/service_link/clientfixture.h"

namespace {
// Builds a DATA reply: a header line, the real line count plus announcedDelta, the base64 lines,
// then "end". "abcdefgh" encodes to 12 characters, so with lineLength 4 that is 3 lines, and delta
// 1 announces 4.
QByteArray DataReply(const QByteArray& content, int announcedDelta = 0, int lineLength = 76) {
  const QByteArray b64 = content.toBase64();
  QList<QByteArray> lines;
  for (qsizetype i = 0; i < b64.size(); i += lineLength) lines << b64.mid(i, lineLength);
  QByteArray reply = "DATA follows\r\n" + QByteArray::number(lines.size() + announcedDelta) + "\r\n";
  for (const QByteArray& l : lines) reply += l + "\r\n";
  return reply + "end\r\n";
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Spool files are found by their KVX prefix in the temp folder that SetUp made TMPDIR.
QStringList SpoolFiles(const QString& dir) { return QDir(dir).entryList({"KVX*"}, QDir::Files); }
}  // namespace

TEST_F(ClientTest, DownloadDecodesIntoTheFolderAndRemovesTheSpool) {
  QByteArray content;
  // i * 7 modulo 256 runs through every byte value, so decoding is checked on all 256 of them.
  for (int i = 0; i < 5000; ++i) content.append(char(i * 7));
  QString local;
  Serve(DataReply(content)).FetchDataFile("2026-12\\2026-Dec-13_RX8.drc", local);
  // The backslash in the requested name becomes a folder separator under dl.
  EXPECT_EQ(local, TempPath() + "/dl/2026-12/2026-Dec-13_RX8.drc");
  EXPECT_EQ(ReadAll(local), content);
  EXPECT_TRUE(SpoolFiles(TempPath()).isEmpty());
  server->Finish();
  EXPECT_EQ(server->Commands()[0], QByteArray("DATA 2026-12\\2026-Dec-13_RX8.drc"));
}

TEST_F(ClientTest, DownloadOutcomesByReply) {
  struct TCase {
    const char* name;
    QByteArray reply;
    bool pathGiven;
    QByteArray fileContent;  // "<missing>" when no target is written
  };
  const std::vector<TCase> cases = {
      {"no data", Lines({"x", "211 OK"}), false, "<missing>"},
      {"fewer lines than announced", DataReply("abcdefgh", 1, 4), true, "<missing>"},
      {"more lines than announced", DataReply("abcdefgh", -1, 4), true, "<missing>"},
      {"zero lines", Lines({"x", "0", "END"}), true, ""},
      {"count not a number means zero", Lines({"x", "lots", "END"}), true, ""},
      {"pads and stray characters skipped", Lines({"x", "2", "YW=J*j", "ZA==", "END"}), true, "abcd"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is cleared for each case, so a file left by an earlier case cannot pass.
    QDir(TempPath() + "/dl").removeRecursively();
    // local starts non-empty so that the check below sees whether the call cleared it or set a
    // path.
    QString local = "x";
    Serve(c.reply).FetchDataFile("f.drc", local);
    EXPECT_EQ(local.isEmpty(), !c.pathGiven);
    EXPECT_EQ(ReadAll(TempPath() + "/dl/f.drc"), c.fileContent);
    EXPECT_TRUE(SpoolFiles(TempPath()).isEmpty());
  }
}

TEST_F(ClientTest, DownloadCutShortWritesNothing) {
  QByteArray reply = DataReply("abcdefgh", 0, 4);
  // chop(5) drops "end\r\n", and Close then hangs up mid-download.
  reply.chop(5);  // no "end"
  QString local;
  Serve(reply, TScriptedExchange::TEnd::Close).FetchDataFile("f.drc", local);
  EXPECT_EQ(ReadAll(TempPath() + "/dl/f.drc"), QByteArray("<missing>"));
  EXPECT_TRUE(SpoolFiles(TempPath()).isEmpty());
  EXPECT_EQ(notifier.texts, QStringList({"Failed to connect to server"}));
}

TEST_F(ClientTest, HostileNamesAreRefusedBeforeAnythingIsSent) {
  // Parent climbs, an absolute path, a share path, drive letters, an empty name, a name ending in
  // a separator, and a path that collapses to the folder itself.
  const char* names[] = {"..\\evil.drc",
                         "2026-12/../../evil.drc",
                         "/etc/evil.drc",
                         "\\\\host\\share\\evil.drc",
                         "C:\\evil.drc",
                         "c:evil.drc",
                         "",
                         "2026-12\\",
                         "a/./.."};
  // The server plays a single exchange; refused names must send nothing, so the only command it
  // records is the one for ok.drc.
  TRfTCPClientConnection& c = Serve(DataReply("fine"));
  for (const char* n : names) {
    SCOPED_TRACE(n);
    QString local = "x";
    c.FetchDataFile(QString::fromLatin1(n), local);
    EXPECT_TRUE(local.isEmpty());
  }
  QString local;
  c.FetchDataFile("ok.drc", local);  // the one exchange the server plays
  server->Finish();
  EXPECT_EQ(server->Commands(), QList<QByteArray>({"DATA ok.drc"}));
  EXPECT_EQ(ReadAll(local), QByteArray("fine"));
  // "." components are dropped and backslashes become slashes.
  EXPECT_EQ(TRfTCPClientConnection::SafeDownloadPath("/tmp/x/", "a\\.\\b.drc"), QString("/tmp/x/a/b.drc"));
}

TEST_F(ClientTest, LinkedFolderInTheDownloadFolderIsNotFollowed) {
  QDir().mkpath(TempPath() + "/dl");
  QDir().mkpath(TempPath() + "/victim");
  // dl/2026-12 is made a symbolic link to a folder outside dl, so a write that followed it would
  // land in victim.
  ASSERT_TRUE(QFile::link(TempPath() + "/victim", TempPath() + "/dl/2026-12"));
  QString local;
  Serve(DataReply("payload")).FetchDataFile("2026-12\\a.drc", local);
  EXPECT_FALSE(QFile::exists(TempPath() + "/victim/a.drc"));
  EXPECT_TRUE(SpoolFiles(TempPath()).isEmpty());
}

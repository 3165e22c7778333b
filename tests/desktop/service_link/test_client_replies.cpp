// What each operation makes of its reply lines.
#include "tests/desktop/service_link/clientfixture.h"

// Alarms, config test and status replace their list while files append to it; the alarm list ends
// only at the exact "201 Ok", so an empty line and "201 OK" are kept, the config test keeps its
// closing line, and a lower-case "end" is a file name.
TEST_F(ClientTest, ListsAreFilledAsTheirOperationsDefine) {
  QStringList alarms{"old"};
  Serve(Lines({"Tx 1 high", "", "201 OK", "201 Ok"})).GetAlarmReport(alarms);
  EXPECT_EQ(alarms, QStringList({"Tx 1 high", "", "201 OK"}));  // closing line is exact

  QStringList conf{"old"};
  EXPECT_TRUE(Serve(Lines({"DocsPath ok", "293 ok"})).GetConfigTest(conf));
  EXPECT_EQ(conf, QStringList({"DocsPath ok", "293 ok"}));  // closing line kept

  QStringList files{"earlier"};
  EXPECT_TRUE(Serve(Lines({"2026-12\\a.drc", "end", "END"})).GetFileList(files));
  EXPECT_EQ(files, QStringList({"earlier", "2026-12\\a.drc", "end"}));

  QStringList status{"old"};
  // The status reply must open with "OK", which is not kept, and lines after END are not read.
  EXPECT_TRUE(Serve(Lines({"OK", "Receivers: 2", "END", "ignored"})).GetStatus(status));
  EXPECT_EQ(status, QStringList({"Receivers: 2"}));
  EXPECT_TRUE(notifier.texts.isEmpty());
}

// Each receiver type line is paired with the line after it as "type= value" and appended;
// LastReply keeps the last line read.
TEST_F(ClientTest, ReceiverListKeepsTypeLinesAndStopsOnEndInTypePlace) {
  QStringList rx{"kept"};
  Serve(Lines({"OK", "RX8", "1", "RX32", "2", "END", "not read"})).GetReceiverList(rx);
  EXPECT_EQ(rx, QStringList({"kept", "RX8= 1", "RX32= 2"}));
  EXPECT_EQ(client->LastReply, "END");

  QStringList odd;
  // An END read where a value belongs becomes that value, and no later pair is taken.
  Serve(Lines({"OK", "RXA", "END", "RXB", "2", "END"})).GetReceiverList(odd);
  EXPECT_EQ(odd, QStringList({"RXA= END"}));

  QStringList refused{"kept"};
  // A first line other than "OK" leaves the list as it was and stays in LastReply.
  Serve(Lines({"NO", "x"})).GetReceiverList(refused);
  EXPECT_EQ(refused, QStringList({"kept"}));
  EXPECT_EQ(client->LastReply, "NO");
}

TEST_F(ClientTest, StatusOtherThanOkGivesTheNoReportLines) {
  QStringList status{"old"};
  // Any first line but OK returns false and replaces the list with three fixed lines.
  EXPECT_FALSE(Serve(Lines({"BUSY", "later"})).GetStatus(status));
  EXPECT_EQ(status, QStringList({"No report!", "", "Check service status."}));
}

TEST_F(ClientTest, HistoryTakesFileNamePartsAndKnownReceivers) {
  QStringList names{"x"}, found{"y"};
  const QStringList known{"RX8=Freezer room", "RX32=Lab"};
  // Lines come in receiver and path pairs; names get the part after the last backslash or colon,
  // and found gets each known entry whose key the reply named, so the unknown RX9 adds nothing and
  // RX8 is not listed.
  EXPECT_TRUE(Serve(Lines({"RX32", "D:\\logs\\2026-12\\2026-Dec-13_RX32.drc", "RX9", "C:a.drc", "241 Ok"}))
                  .GetHistory(&names, &found, &known));
  EXPECT_EQ(names, QStringList({"2026-Dec-13_RX32.drc", "a.drc"}));
  EXPECT_EQ(found, QStringList({"RX32=Lab"}));

  // A closed connection reads as an empty line and ends the reply quietly.
  EXPECT_TRUE(Serve(Lines({"RX8", "a.drc"}), TScriptedExchange::TEnd::Close).GetHistory(&names, nullptr, nullptr));
  // names is replaced again, not appended to.
  EXPECT_EQ(names, QStringList({"a.drc"}));
}

TEST_F(ClientTest, VersionSplitsAtEveryDotAndEmptyLineLeavesListAlone) {
  QStringList parts{"untouched"};
  // An empty first line fails before the list is touched.
  EXPECT_FALSE(Serve(Lines({"", "never read"})).GetVersion(parts, ""));
  EXPECT_EQ(parts, QStringList({"untouched"}));

  // Every dot splits, so "3..0.1500" gives an empty second part.
  EXPECT_TRUE(Serve(Lines({"3..0.1500", "x"})).GetVersion(parts, "127.0.0.1"));
  EXPECT_EQ(parts, QStringList({"3", "", "0", "1500"}));
}

TEST_F(ClientTest, TransmitterTableDecodesUpToFirstPadAndFillsTheRest) {
  const QByteArray table = QByteArray("\x01\x02\x03\x04\x05", 5);
  QByteArray reply = Lines({"OK", "46369.5"});
  const QByteArray b64 = table.toBase64();  // "AQIDBAU="
  // The base64 is split across lines to show they are joined; decoding stops at the first pad so
  // the line after it adds nothing, and the buffer is zero-filled to the asked size, five bytes
  // plus three.
  reply += b64.left(3) + "\r\n" + b64.mid(3) + "\r\n" + "QUFBQQ==\r\nEND\r\nbye\r\n";
  QByteArray buffer;
  TDateTime when = 0;
  EXPECT_TRUE(Serve(reply).GetTransmitterTable(buffer, 8, when, "RX8"));
  EXPECT_DOUBLE_EQ(when, 46369.5);
  EXPECT_EQ(buffer, table + QByteArray(3, '\0'));

  QByteArray untouched("keep");
  when = 7;
  // A refusal still returns true and leaves buffer and time alone.
  EXPECT_TRUE(Serve(Lines({"NOPE", "x"})).GetTransmitterTable(untouched, 8, when, "RX8"));
  EXPECT_EQ(untouched, QByteArray("keep"));
  EXPECT_EQ(when, 7);

  // An OK reply whose time line is not a number fails without touching the buffer.
  EXPECT_FALSE(Serve(Lines({"OK", "yesterday", "END", "x"})).GetTransmitterTable(untouched, 8, when, "RX8"));
  EXPECT_EQ(untouched, QByteArray("keep"));
}

TEST_F(ClientTest, LoggingSwitchesKeepTheStateLine) {
  // The second reply line becomes LastState and LastReply even when StartLogging fails.
  EXPECT_FALSE(Serve(Lines({"x", "Logging failed: disk full"})).StartLogging());
  EXPECT_EQ(client->LastState, "Logging failed: disk full");
  EXPECT_EQ(client->LastReply, client->LastState);
}

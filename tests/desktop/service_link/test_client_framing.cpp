// Every operation: the exact command line, the reply it accepts, its result,
// and the "QUIT " that closes a healthy exchange.
#include <functional>

#include "tests/desktop/service_link/clientfixture.h"
#include "desktop/data/kvxbiz.h"

namespace {
// One operation as the scripted service sees it: the reply bytes it sends, the call that runs the
// operation, the exact command line it must receive (compared without its line ending) and the
// boolean the call must return.
struct TFramingCase {
  const char* name;
  QByteArray reply;
  // For the TX cases the lambda returns whether the number written to its out-parameter matches,
  // not the result of SendTransmitterCommand itself.
  std::function<bool(TRfTCPClientConnection&)> call;
  QByteArray command;
  bool result;
};

// A zeroed transmitter record with only the serial set; the framed TX command shows the serial and
// nothing else from the record.
TTxMod TxWithSerial(quint32 sn) {
  TTxMod tx{};
  tx.sn = sn;
  return tx;
}

// The cases pin down framing rules: ARCH_TEST puts two spaces before its path and sends spaces
// inside it as they are, a version of three dot parts fails where four pass, "ALLSTOP" refuses
// DOWN while "AllStop" still lets UP succeed, and CR LF inside an argument is dropped so "DOWN "
// stays part of the ARCH_TEST line instead of becoming a second command.
std::vector<TFramingCase> Cases() {
  using C = TRfTCPClientConnection;
  return {
      {"alarm", Lines({"Tx 12 high", "201 Ok"}),
       [](C& c) {
         QStringList l;
         return c.GetAlarmReport(l);
       },
       "ALARM ", true},
      {"archtest pass", Lines({"pass", "folder ok"}), [](C& c) { return c.TestArchivePath("/srv/arch ive"); },
       "ARCH_TEST  /srv/arch ive", true},
      {"archtest fail", Lines({"FAIL", "no access"}), [](C& c) { return c.TestArchivePath("x"); }, "ARCH_TEST  x",
       false},
      {"conftest", Lines({"ok", "293 OK"}),
       [](C& c) {
         QStringList l;
         return c.GetConfigTest(l);
       },
       "CONF_TEST ", true},
      {"files", Lines({"a.drc", "END"}),
       [](C& c) {
         QStringList l;
         return c.GetFileList(l);
       },
       "FILES ", true},
      {"hist", Lines({"RX1", "C:\\d\\x.drc", "241 Ok"}), [](C& c) { return c.GetHistory(nullptr, nullptr, nullptr); },
       "HIST ", true},
      {"state on", Lines({"OK", "running"}), [](C& c) { return c.IsLogging(); }, "STATE ", true},
      {"state off", Lines({"ok", "stopped"}), [](C& c) { return c.IsLogging(); }, "STATE ", false},
      {"status", Lines({"OK", "line", "END", "bye"}),
       [](C& c) {
         QStringList l;
         return c.GetStatus(l);
       },
       "STATUS ", true},
      {"version", Lines({"2.1.0.1460", "x"}),
       [](C& c) {
         QStringList l;
         return c.GetVersion(l, "");
       },
       "VERSION ", true},
      {"version three parts", Lines({"2.1.0", "x"}),
       [](C& c) {
         QStringList l;
         return c.GetVersion(l, "");
       },
       "VERSION ", false},
      {"down", Lines({"x", "started"}), [](C& c) { return c.StopLogging(); }, "DOWN ", true},
      {"down refused", Lines({"x", "ALLSTOP"}), [](C& c) { return c.StopLogging(); }, "DOWN ", false},
      {"up", Lines({"x", "AllStop"}), [](C& c) { return c.StartLogging(); }, "UP ", true},
      {"testalarm", Lines({"sent", "294 ok"}), [](C& c) { return c.SendTestAlarm("a@b.c;d@e.f"); },
       "ALARM_TEST a@b.c;d@e.f", true},
      {"tx add with channel", Lines({"3", "282 Ok"}),
       [](C& c) {
         int n = -1;
         // Channel 5 follows the serial; 4000000000 is above the signed 32-bit range and must
         // still be printed unsigned.
         c.SendTransmitterCommand("RX1", "add", TxWithSerial(4000000000u), 5, n);
         return n == 3;
       },
       "TX RX1 add 4000000000 5 ", true},
      {"tx drop without channel", Lines({"7", "done", "282 OK"}),
       [](C& c) {
         int n = -1;
         // A channel of -1 is left out of the command, as "DROP 12 " shows, while the first reply
         // line, 7, is read as the number.
         c.SendTransmitterCommand("RX1", "DROP", TxWithSerial(12), -1, n);
         return n == 7;
       },
       "TX RX1 DROP 12 ", true},
      {"tx reload has no number", Lines({"282 Ok"}),
       [](C& c) {
         int n = -1;
         // Channel 0 is still sent ("reload 12 0 "); with the closing "282 Ok" as the only line, n
         // keeps its -1.
         c.SendTransmitterCommand("RX1", "reload", TxWithSerial(12), 0, n);
         return n == -1;
       },
       "TX RX1 reload 12 0 ", true},
      {"tx number unreadable", Lines({"many", "282 Ok"}),
       [](C& c) {
         int n = -1;
         // A first line that is not a number sets n to 0 rather than leaving it at -1.
         c.SendTransmitterCommand("RX1", "add", TxWithSerial(1), -1, n);
         return n == 0;
       },
       "TX RX1 add 1 ", true},
      {"arguments stay on one line", Lines({"PASS", "x"}), [](C& c) { return c.TestArchivePath("a\r\nDOWN "); },
       "ARCH_TEST  aDOWN ", true},
  };
}
}  // namespace

TEST_F(ClientTest, EveryOperationFramesItsCommandAndSaysQuit) {
  // Each case gets a fresh connection from Serve; Finish must come before Commands() and
  // Trailers() are read, and exactly one command per connection proves no argument was split into
  // two.
  for (const TFramingCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TRfTCPClientConnection& cl = Serve(c.reply);
    EXPECT_EQ(c.call(cl), c.result);
    server->Finish();
    ASSERT_EQ(server->Commands().size(), 1);
    EXPECT_EQ(server->Commands()[0], c.command);
    EXPECT_EQ(server->Trailers()[0], QByteArray("QUIT \r\n"));
  }
  // Checked once after all cases: none of them, the failing ones included, put up a notice.
  EXPECT_TRUE(notifier.texts.isEmpty()) << notifier.texts.join('|').toStdString();
}

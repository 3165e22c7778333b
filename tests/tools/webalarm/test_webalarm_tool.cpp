// sondel-webalarm transcripts: output and exit code of each command.
#include "tests/support/isolatedenvironment.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/toolrunner.h"
#include "tests/support/webalarmserviceprocess.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct TRun {
  int Code = -1;
  QString Out;
  QString Err;
};

// No environment is set here; the passcode comes from the stored account.
TRun Tool(const QStringList& aArgs) {
  TToolRun run;
  run.timeoutMs = 60000;
  const TToolResult r = RunTool(QStringLiteral("sondel-webalarm"), aArgs, run);
  return {r.exitCode, r.out, r.err};
}

class WebAlarmTool : public ::testing::Test {
 protected:
  // The stored account matches the service's single subscriber line: ACME-1, s3cret, PlantA.
  void SetUp() override {
    ASSERT_TRUE(fService.Start());
    SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
    gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("PlantA"));
  }

  TIsolatedEnvironment fSettings;
  TWebAlarmServiceProcess fService{fSettings.Path(QStringLiteral("service")), "ACME-1 s3cret PlantA\n"};
};

// One command line with its expected exit code and exact standard output.
struct TTranscript {
  QStringList Args;
  int Code;
  QString Out;  // exact output
};

TEST_F(WebAlarmTool, CallsPrintTheAnswerTagsAndExitByDelivery) {
  // The steps share the service's state and run in order: the alarm raised in step four is
  // queried, cleared, then queried again and found gone, with an empty alarm_id.
  const TTranscript steps[] = {
      {{"verify"}, 0, "res_code=AG_RPC_OK\nmsg=Account ACME-1 verified.\n"},
      {{"beacon", "--receiver", "USB-1", "--receiver", "NET 2", "--transmitter", "4711,USB-1,1"},
       0,
       "res_code=AG_RPC_OK\nmsg=Beacon of PlantA recorded.\n"},
      {{"beacon", "--bn", "PlantZ"}, 4, "res_code=BEACON_UNKNOWN\nmsg=System PlantZ is not known to this account.\n"},
      {{"alarm-set", "--sn", "12", "--alert-type", "2", "--lo", "2", "--hi", "8", "--current", "11.5", "--elapsed",
        "10", "--name", "Fridge"},
       0,
       "res_code=AG_RPC_OK\nalarm_id=1\nmsg=Alarm 1 raised for transmitter 12.\n"},
      {{"alarm-query", "--sn", "12", "--alert-type", "2"}, 0, "res_code=AG_RPC_OK\nalarm_id=1\nmsg=Alarm 1 is open.\n"},
      {{"alarm-clear", "--sn", "12", "--alert-type", "2"},
       0,
       "res_code=AG_RPC_OK\nmsg=Alarm of transmitter 12 cleared.\n"},
      {{"alarm-query", "--sn", "12", "--alert-type", "2"},
       0,
       "res_code=AG_RPC_OK\nalarm_id=\nmsg=No open alarm for transmitter 12.\n"},
      {{"alarm-clear", "--sn", "12"},
       1,
       "status=Inbound parameter validation failed\nmissing=the alert type (--alert-type)\n"},
  };
  // The codes follow delivery: 0 for AG_RPC_OK, 4 for a refusal such as BEACON_UNKNOWN, 1 when a
  // field is missing and no call is made.
  for (const TTranscript& s : steps) {
    const TRun run = Tool(s.Args);
    EXPECT_EQ(run.Code, s.Code) << s.Args.join(u' ').toStdString() << "\n" << run.Err.toStdString();
    EXPECT_EQ(run.Out, s.Out) << s.Args.join(u' ').toStdString();
  }
  // The receiver name with a space reached the service's store as one quoted string.
  EXPECT_TRUE(fService.Store().contains("\"NET 2\""));
}

TEST_F(WebAlarmTool, TransportFailuresAreShownWithTheRawValues) {
  SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("wrong"));
  TRun run = Tool({QStringLiteral("verify")});
  EXPECT_EQ(run.Code, 4) << "the server refused";
  EXPECT_EQ(run.Out,
            QStringLiteral("status=AG_RPC_ERROR::AUTH_FAILED\nresponse0=AG_RPC_ERROR::AUTH_FAILED\nresponse1=\n"));

  // An empty passcode stops the tool with exit 1 before sending; with no answer to read, both
  // response lines hold the list index error text.
  SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QString());
  run = Tool({QStringLiteral("verify")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out, QStringLiteral("failure=no passcode configured (AGPass is empty); nothing was sent\n"
                                    "response0=XML_RPC::Response List Index Error\n"
                                    "response1=XML_RPC::Response List Index Error\n"));

  // An empty server list fails with exit 1 even when --server is given.
  SetAlarmgateAccount(QString(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
  run = Tool({QStringLiteral("--server"), fService.Url(), QStringLiteral("verify")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out, QStringLiteral("failure=no alarm server configured (AGServers is empty)\n"));

  // ClosedPort gives a port with nothing listening, so the HTTP post itself fails and the exit
  // code is 3.
  SetAlarmgateAccount(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()), QStringLiteral("ACME-1"),
                      QStringLiteral("s3cret"));
  run = Tool({QStringLiteral("verify")});
  EXPECT_EQ(run.Code, 3) << "the transport failed";
  EXPECT_TRUE(run.Out.startsWith(QStringLiteral("transport error=HTTP post to http://127.0.0.1:")))
      << run.Out.toStdString();

  // --server picks the address when the list has entries.
  run = Tool({QStringLiteral("--server"), fService.Url(), QStringLiteral("verify")});
  // The same --server flag that failed at an empty list succeeds once the list has an entry.
  EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
}

TEST_F(WebAlarmTool, BadArgumentsExitWithTwo) {
  // Each is a usage error: no command, an unknown command, two commands, a non-numeric --lo, an
  // alert type of 256 and an unknown option; all exit 2 with text on standard error only.
  const QStringList cases[] = {
      {},
      {"nonsense"},
      {"verify", "beacon"},
      {"alarm-set", "--lo", "abc"},
      {"alarm-query", "--alert-type", "256"},
      {"verify", "--no-such-option"},
  };
  for (const QStringList& args : cases) {
    const TRun run = Tool(args);
    EXPECT_EQ(run.Code, 2) << args.join(u' ').toStdString();
    EXPECT_FALSE(run.Err.isEmpty());
    EXPECT_TRUE(run.Out.isEmpty());
  }
}

TEST_F(WebAlarmTool, SmtpProbeWithoutHostFails) {
  // With no host, the connection attempt goes to port 25 and fails with exit 1; the reason after
  // the colon is left unchecked.
  gSondelSettings->SetAlarmSMTPHost(QString());
  const TRun run = Tool({QStringLiteral("smtp-probe")});
  EXPECT_EQ(run.Code, 1);
  EXPECT_TRUE(run.Out.startsWith(QStringLiteral("failure=no connection to the SMTP server \"\" on port 25: ")))
      << run.Out.toStdString();
}

}  // namespace

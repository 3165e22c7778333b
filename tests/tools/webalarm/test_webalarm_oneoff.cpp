// sondel-webalarm with a passcode and subscriber for one call, and the fields
// a refused call lacks.
#include <gtest/gtest.h>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"
#include "tests/support/webalarmserviceprocess.h"

namespace {

// Exit code and both output streams of one run; Code stays -1 unless the run sets it.
struct TRun {
  int Code = -1;
  QString Out, Err;
};

// SONDEL_AGPASS is removed from the inherited environment and set only when aEnvPass is non-empty,
// so a value from the shell running the tests never reaches the tool.
TRun Tool(const QStringList& aArgs, const QString& aEnvPass = QString()) {
  TToolRun run;
  run.timeoutMs = 60000;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("SONDEL_AGPASS"));
  if (!aEnvPass.isEmpty()) env.insert(QStringLiteral("SONDEL_AGPASS"), aEnvPass);
  run.environment = env;
  const TToolResult r = RunTool(QStringLiteral("sondel-webalarm"), aArgs, run);
  return {r.exitCode, r.out, r.err};
}

class WebAlarmOneOff : public ::testing::Test {
 protected:
  // The stored account has subscriber ACME-1 and an empty passcode, so each call must bring its
  // passcode through --passcode or SONDEL_AGPASS.
  void SetUp() override {
    ASSERT_TRUE(fService.Start());
    SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QString());  // no stored passcode
    gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("PlantA"));
  }
  TIsolatedEnvironment fSettings;
  // Each line of the service's list gives a subscriber, its passcode and its beacon name.
  TWebAlarmServiceProcess fService{fSettings.Path(QStringLiteral("service")),
                                   "ACME-1 s3cret PlantA\nBETA-2 b3ta PlantB\n"};
};

TEST_F(WebAlarmOneOff, PasscodeForOneCallIsNotStored) {
  struct TCase {
    QStringList args;
    QString env;
    int code;
    const char* out;
  };
  // The first two cases give the same passcode by option and by environment and expect the same
  // answer; the wrong passcode expects exit 4, a refusal, with its output left unchecked.
  const TCase cases[] = {
      {{"verify", "--passcode", "s3cret"}, {}, 0, "res_code=AG_RPC_OK\nmsg=Account ACME-1 verified.\n"},
      {{"verify"}, "s3cret", 0, "res_code=AG_RPC_OK\nmsg=Account ACME-1 verified.\n"},
      // --sid is the envelope's subscriber too: BETA-2's passcode opens it.
      {{"verify", "--sid", "BETA-2", "--passcode", "b3ta"},
       {},
       0,
       "res_code=AG_RPC_OK\nmsg=Account BETA-2 verified.\n"},
      {{"verify", "--passcode", "wrong"}, {}, 4, nullptr},
  };
  for (const TCase& c : cases) {
    const TRun run = Tool(c.args, c.env);
    EXPECT_EQ(run.Code, c.code) << c.args.join(u' ').toStdString() << "\n" << run.Out.toStdString();
    // A null out means only the exit code is compared.
    if (c.out) {
      EXPECT_EQ(run.Out, QString::fromLatin1(c.out)) << c.args.join(u' ').toStdString();
    }
  }
  // After every run the stored passcode is still empty, so a passcode given for one call is not
  // written back.
  EXPECT_TRUE(gSondelSettings->AlarmgatePass().isEmpty()) << "nothing stored";
}

TEST_F(WebAlarmOneOff, SubscribersWithMarkupCharactersAreCalled) {
  // The subscriber travels as an XML value: escaped by the client, read back
  // by the service.
  fService.WriteSubscribers("A&B pw1 PlantA\nA<B pw2 PlantB\nQ\"'>Z pw3 PlantC\n");
  // The passcode is picked by matching the subscriber against the list written above.
  for (const char* sid : {"A&B", "A<B", "Q\"'>Z"}) {
    const QString pass = QString::fromLatin1(sid) == QLatin1String("A&B")   ? QStringLiteral("pw1")
                         : QString::fromLatin1(sid) == QLatin1String("A<B") ? QStringLiteral("pw2")
                                                                            : QStringLiteral("pw3");
    const TRun run = Tool({"verify", "--sid", QString::fromLatin1(sid), "--passcode", pass});
    EXPECT_EQ(run.Code, 0) << sid << "\n" << run.Out.toStdString() << run.Err.toStdString();
    // The message echoes the subscriber with its &, < and quotes intact, which it can only do if
    // the service decoded the value it was sent.
    EXPECT_EQ(run.Out, QStringLiteral("res_code=AG_RPC_OK\nmsg=Account %1 verified.\n").arg(QString::fromLatin1(sid)))
        << sid;
  }
}

TEST_F(WebAlarmOneOff, RefusedCallNamesWhatIsMissing) {
  // Subscriber and beacon name are cleared while a passcode stays, so each case lacks only the
  // fields its command needs.
  SetAlarmgateAccount(fService.Url(), QString(), QStringLiteral("s3cret"));
  gSondelSettings->SetAlarmgateBeaconName(QString());
  struct TCase {
    QStringList args;
    QStringList missing;
  };
  const TCase cases[] = {
      {{"verify"}, {"the subscriber (--sid or the AGSID setting)"}},
      {{"beacon", "--sid", "ACME-1"}, {"the beacon name (--bn or the AGBeaconName setting)"}},
      {{"alarm-set", "--sid", "ACME-1"}, {"the transmitter serial number (--sn)"}},
      {{"alarm-query", "--sid", "ACME-1", "--sn", "5"}, {"the alert type (--alert-type)"}},
      {{"alarm-clear"},
       {"the subscriber (--sid or the AGSID setting)", "the transmitter serial number (--sn)",
        "the alert type (--alert-type)"}},
  };
  for (const TCase& c : cases) {
    const TRun run = Tool(c.args);
    // A call refused for missing fields exits 1.
    EXPECT_EQ(run.Code, 1) << c.args.join(u' ').toStdString();
    QStringList missing;
    // Each "missing=" line is kept after its 8-character prefix, in order, so the comparison
    // checks both which fields are named and their order; alarm-clear with nothing given names
    // three.
    for (const QString& line : run.Out.split(u'\n'))
      if (line.startsWith(QStringLiteral("missing="))) missing << line.mid(8);
    EXPECT_EQ(missing, c.missing) << run.Out.toStdString();
  }
}

}  // namespace

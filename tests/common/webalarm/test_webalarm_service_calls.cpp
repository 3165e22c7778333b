// Every call against the web alarm service program over real HTTP.
#include "common/webalarm/xmlrpccalls.h"
#include "nvlib/xmlrpc/nvhttppost.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/webalarmserviceprocess.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own settings scope and a running service. Its subscriber text gives ACME-1
// the passcode "s3cret" and the names PlantA and PlantB, with a tab and a double space between
// fields. SetUp stores the passcode "s3cret pass", which does not match, so tests that need
// success store "s3cret" again.
class WebAlarmCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // On a failed start the child's standard error is printed to show why.
    ASSERT_TRUE(fService.Start()) << fService.Process().readAllStandardError().constData();
    SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret pass"));
  }

  // Builds a temperature alarm whose current 11.5 lies above its 2..8 range. It is returned by
  // pointer so the caller can read the answer tags after Deliver.
  std::unique_ptr<TXMLRPCAlarmSet> AlarmSet(const QString& aSerial) {
    auto call = std::make_unique<TXMLRPCAlarmSet>();
    call->FSID = QStringLiteral("ACME-1");
    call->FSN = aSerial;
    call->Fname = QStringLiteral("Fridge");
    call->FRangeLo = 2;
    call->FRangeHi = 8;
    call->FCurrent = 11.5;
    call->FElapsedMinutes = 10;
    call->fAlertType = xratTemperature;
    return call;
  }
  // Returns the alarm_id tag of the answer, which is empty when no alarm is open for that serial
  // and alert type.
  QString Query(const QString& aSerial) {
    TXMLRPCAlarmQuery query;
    query.FSID = QStringLiteral("ACME-1");
    query.FSN = aSerial;
    query.FAlertType = xratTemperature;
    EXPECT_TRUE(query.Deliver(QString()));
    return query.GetTags(QStringLiteral("alarm_id"));
  }

  TIsolatedEnvironment fSettings;
  TWebAlarmServiceProcess fService{fSettings.Path(QStringLiteral("service")),
                                   "# test subscribers\nACME-1 s3cret\tPlantA  PlantB\nOTHER-2 other *\n"};
};

// Verify signs in with the stored passcode, so the matching one replaces the SetUp value before
// delivery.
TEST_F(WebAlarmCalls, VerifySucceedsWithTheRightPasscode) {
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("ACME-1"));
  SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
  EXPECT_TRUE(verify.Deliver(QString()));
  EXPECT_EQ(verify.GetErrorCode(), QStringLiteral("AG_RPC_OK"));
  EXPECT_FALSE(verify.GetTags(QStringLiteral("msg")).isEmpty());
}

// A refused sign-in makes Deliver return false, with the error text as the first response entry
// and an empty second. No res_code tag is parsed, so GetErrorCode stays empty.
TEST_F(WebAlarmCalls, WrongPasscodeAndUnknownSidFailAtTransportLevel) {
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("ACME-1"));
  EXPECT_FALSE(verify.Deliver(QString()));  // passcode "s3cret pass" is not "s3cret"
  EXPECT_EQ(verify.ResponseList(), (QStringList{"AG_RPC_ERROR::AUTH_FAILED", ""}));
  EXPECT_TRUE(verify.GetErrorCode().isEmpty());

  SetAlarmgateAccount(fService.Url(), QStringLiteral("NOBODY"), QStringLiteral("s3cret"));
  TXMLRPCVerify unknown;
  unknown.SetSID(QStringLiteral("NOBODY"));
  EXPECT_FALSE(unknown.Deliver(QString()));
  EXPECT_EQ(unknown.ResponseList().value(0), QStringLiteral("AG_RPC_ERROR::UNKNOWN_SID"));
}

// SetSID names OTHER-2 while the stored account is ACME-1. The service answers with a SID_MISMATCH
// code instead of a transport-level refusal.
TEST_F(WebAlarmCalls, VerifyOfAnotherSidThanTheStoredOneIsRefused) {
  SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("OTHER-2"));
  EXPECT_FALSE(verify.Deliver(QString()));
  EXPECT_EQ(verify.GetErrorCode(), QStringLiteral("SID_MISMATCH"));
}

// The beacon name is matched without regard to case ("planta" against PlantA). The store file on
// disk is then read back to find a receiver and the transmitter line.
TEST_F(WebAlarmCalls, BeaconIsRecordedForKnownNamesOnly) {
  SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
  TXMLRPCBeacon beacon;
  beacon.FSID = QStringLiteral("ACME-1");
  beacon.FBN = QStringLiteral("planta");
  beacon.FReceivers = {QStringLiteral("USB-1"), QStringLiteral("NET-2")};
  beacon.FTransmitters = {QStringLiteral("1234 0 21.5")};
  EXPECT_TRUE(beacon.Deliver(QString()));
  const QByteArray store = fService.Store();
  EXPECT_TRUE(store.contains("\"NET-2\"")) << store.constData();
  EXPECT_TRUE(store.contains("\"1234 0 21.5\""));

  TXMLRPCBeacon stranger;
  stranger.FSID = QStringLiteral("ACME-1");
  stranger.FBN = QStringLiteral("PlantC");
  EXPECT_FALSE(stranger.Deliver(QString()));
  EXPECT_EQ(stranger.GetErrorCode(), QStringLiteral("BEACON_UNKNOWN"));

  // Adding the name to the subscriber file takes effect without a restart.
  fService.WriteSubscribers("ACME-1 s3cret PlantA PlantB PlantC\n");
  TXMLRPCBeacon known;
  known.FSID = QStringLiteral("ACME-1");
  known.FBN = QStringLiteral("PlantC");
  EXPECT_TRUE(known.Deliver(QString()));
}

// One alarm's full life: no id before it is set, and an id from alarm_set that alarm_query returns
// for the same serial only. After alarm_clear there is none.
TEST_F(WebAlarmCalls, AlarmIsOpenedQueriedAndCleared) {
  SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
  EXPECT_TRUE(Query(QStringLiteral("1234")).isEmpty());

  auto set = AlarmSet(QStringLiteral("1234"));
  ASSERT_TRUE(set->Deliver(QString()));
  const QString id = set->GetTags(QStringLiteral("alarm_id"));
  EXPECT_FALSE(id.isEmpty());
  EXPECT_EQ(Query(QStringLiteral("1234")), id);
  EXPECT_TRUE(Query(QStringLiteral("9999")).isEmpty());

  TXMLRPCAlarmClear clear;
  clear.FSID = QStringLiteral("ACME-1");
  clear.FSN = QStringLiteral("1234");
  clear.FAlertType = xratTemperature;
  EXPECT_TRUE(clear.Deliver(QString()));
  EXPECT_TRUE(Query(QStringLiteral("1234")).isEmpty());
}

// The service is restarted on its old port so the stored URL still points at it. The open alarm
// must come back from the store folder.
TEST_F(WebAlarmCalls, OpenAlarmsSurviveARestartOfTheService) {
  SetAlarmgateAccount(fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
  auto set = AlarmSet(QStringLiteral("77"));
  ASSERT_TRUE(set->Deliver(QString()));
  const QString id = set->GetTags(QStringLiteral("alarm_id"));

  const quint16 port = fService.Port();
  fService.Stop();
  ASSERT_TRUE(fService.Start(port));
  EXPECT_EQ(Query(QStringLiteral("77")), id);
}

TEST_F(WebAlarmCalls, EmptyPasscodeFailsWithoutSending) {
  // Nobody listens: a call that sent anything would throw.
  SetAlarmgateAccount(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()), QStringLiteral("ACME-1"), QString());
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("ACME-1"));
  EXPECT_FALSE(verify.Deliver(QString()));
  // Validation refuses the call before any connection is tried, and the refusal text is what
  // TransportStatus reports.
  EXPECT_EQ(verify.TransportStatus(), QStringLiteral("Inbound parameter validation failed"));
}

// With a passcode set the call gets to the transport, and a refused connection reaches the caller
// as an ENvHttpError exception, not a false result.
TEST_F(WebAlarmCalls, UnreachableServerRaisesToTheCaller) {
  SetAlarmgateAccount(QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort()), QStringLiteral("ACME-1"),
                      QStringLiteral("s3cret"));
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("ACME-1"));
  EXPECT_THROW(verify.Deliver(QString()), ENvHttpError);
}

// The empty entry before the comma is not passed over in favour of the real URL after it. Nothing
// is sent and the transport status stays empty.
TEST_F(WebAlarmCalls, EmptyFirstServerEntrySendsNothing) {
  SetAlarmgateAccount(QStringLiteral(",") + fService.Url(), QStringLiteral("ACME-1"), QStringLiteral("s3cret"));
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("ACME-1"));
  EXPECT_FALSE(verify.Deliver(QString()));
  EXPECT_TRUE(verify.TransportStatus().isEmpty());
}

}  // namespace

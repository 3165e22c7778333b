// Request texts of the five calls, line by line.
#include "common/webalarm/xmlrpccalls.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Every test pins the clock the requests read their mark from to 14:05:59 UTC on 1 March 2024.
// TearDown puts the saved clock back, so later tests see the real time again.
class YamlRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    fSavedClock = NvXMLRPCYAML::gUtcClock;
    NvXMLRPCYAML::gUtcClock = [] { return QDateTime(QDate(2024, 3, 1), QTime(14, 5, 59), Qt::UTC); };
  }
  void TearDown() override { NvXMLRPCYAML::gUtcClock = fSavedClock; }

  // PrepareRequest fills the lines for host "h". A false result is reported through EXPECT, and
  // whatever lines were filled are still returned for comparison.
  static QStringList Lines(TNvXMLRPCYAML& aCall) {
    QStringList lines;
    EXPECT_TRUE(aCall.PrepareRequest(QStringLiteral("h"), lines));
    return lines;
  }

  std::function<QDateTime()> fSavedClock;
};

// Text fields are quoted, and list items go on "- " lines under their key. The mark is the clock
// cut to the minute: 14:05:59 gives "202403011405".
TEST_F(YamlRequest, BeaconWithTwoReceiversAndOneTransmitter) {
  TXMLRPCBeacon beacon;
  beacon.FSID = QStringLiteral("SID-1");
  beacon.FBN = QStringLiteral("Plant A");
  beacon.FReceivers = {QStringLiteral("RX1"), QStringLiteral("RX2")};
  beacon.FTransmitters = {QStringLiteral("TX 1234 5 ok")};
  const QStringList expected = {
      "---",       ":method: beacon", ":mark: \"202403011405\"", ":sid: \"SID-1\"",   ":bn: \"Plant A\"", ":receivers:",
      "- \"RX1\"", "- \"RX2\"",       ":transmitters:",          "- \"TX 1234 5 ok\""};
  EXPECT_EQ(Lines(beacon), expected);
}

// A beacon with untouched receivers sends four empty receiver entries, while an empty transmitter
// list drops its key. Clearing the receivers drops that key as well.
TEST_F(YamlRequest, BeaconListsUnassignedReceiversAndOmitsEmptyTransmitters) {
  TXMLRPCBeacon beacon;
  beacon.FSID = QStringLiteral("S");
  beacon.FBN = QStringLiteral("B");
  const QStringList expected = {"---",         ":method: beacon", ":mark: \"202403011405\"",
                                ":sid: \"S\"", ":bn: \"B\"",      ":receivers:",
                                "- \"\"",      "- \"\"",          "- \"\"",
                                "- \"\""};
  EXPECT_EQ(Lines(beacon), expected);

  beacon.FReceivers.clear();
  const QStringList bare = {"---", ":method: beacon", ":mark: \"202403011405\"", ":sid: \"S\"", ":bn: \"B\""};
  EXPECT_EQ(Lines(beacon), bare);
}

// Numbers are written bare with no trailing zeros (30, 1.5, -2.25), text fields in quotes, and the
// keys follow this fixed order.
TEST_F(YamlRequest, AlarmSetOrdersRangeBeforeCurrentAndEventTimeBeforeAlertType) {
  TXMLRPCAlarmSet alarm;
  alarm.FSID = QStringLiteral("S");
  alarm.FSN = QStringLiteral("1234");
  alarm.FBN = QStringLiteral("B");
  alarm.Fname = QStringLiteral("Fridge \"2\"");
  alarm.FRangeLo = 1.5;
  alarm.FRangeHi = 30;
  alarm.FCurrent = -2.25;
  alarm.FElapsedMinutes = 70;
  alarm.fAlertType = xratTemperature;
  alarm.fEventTime = EncodeDateTime(2024, 3, 1, 14, 30, 5, 0);
  const QStringList expected = {"---",
                                ":method: alarm_set",
                                ":mark: \"202403011405\"",
                                ":sid: \"S\"",
                                ":sn: \"1234\"",
                                ":bn: \"B\"",
                                ":name: \"Fridge \"2\"\"",
                                ":range_lo: 1.5",
                                ":range_hi: 30",
                                ":current: -2.25",
                                ":elapsed_time: 70",
                                ":event_time: \"Fri, 01 Mar 2024 14:30:05 EDT\"",
                                ":alert_type: 2"};
  EXPECT_EQ(Lines(alarm), expected);
}

// alarm_clear writes the current value under the key cv. Both alarm_clear and alarm_query send bn
// even when it is empty, and here xratHumidity is written as 3 and xratNone as 0.
TEST_F(YamlRequest, VerifyClearAndQuery) {
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("S"));
  EXPECT_EQ(Lines(verify), (QStringList{"---", ":method: verify", ":mark: \"202403011405\"", ":sid: \"S\""}));

  TXMLRPCAlarmClear clear;
  clear.FSID = QStringLiteral("S");
  clear.FSN = QStringLiteral("9");
  clear.FCurrent = 21.75;
  clear.FAlertType = xratHumidity;
  EXPECT_EQ(Lines(clear), (QStringList{"---", ":method: alarm_clear", ":mark: \"202403011405\"", ":sid: \"S\"",
                                       ":sn: \"9\"", ":bn: \"\"", ":cv: 21.75", ":alert_type: 3"}));

  TXMLRPCAlarmQuery query;
  query.FSID = QStringLiteral("S");
  query.FSN = QStringLiteral("9");
  query.FAlertType = xratNone;
  EXPECT_EQ(Lines(query), (QStringList{"---", ":method: alarm_query", ":mark: \"202403011405\"", ":sid: \"S\"",
                                       ":sn: \"9\"", ":bn: \"\"", ":alert_type: 0"}));
}

// This clock reads 23:59 at one hour east of UTC, so the mark is converted to UTC first: 23:59 at
// +1 becomes 22:59, giving "202412312259".
TEST_F(YamlRequest, MarkIsTheUtcTimeToTheMinute) {
  NvXMLRPCYAML::gUtcClock = [] { return QDateTime(QDate(2024, 12, 31), QTime(23, 59), QTimeZone(3600)); };
  TXMLRPCVerify verify;
  verify.SetSID(QStringLiteral("S"));
  EXPECT_EQ(Lines(verify).at(2), QStringLiteral(":mark: \"202412312259\""));
}

// One validation case: a factory makes a fresh call so each case starts from default fields, and
// Valid is what PrepareRequest should return.
struct TValidateCase {
  const char* Name;
  std::function<std::unique_ptr<TNvXMLRPCYAML>()> Make;
  bool Valid;
};

// Required fields differ per call: SID for all, the name for beacon, and the serial for the alarm
// calls. Clear and query also need an alert type, where 0 counts as set but the default and 255
// are refused; alarm_set passes without one.
TEST_F(YamlRequest, ValidationRefusesIncompleteCallsBeforeSending) {
  const TValidateCase cases[] = {
      {"verify without SID", [] { return std::make_unique<TXMLRPCVerify>(); }, false},
      {"beacon without name",
       [] {
         auto c = std::make_unique<TXMLRPCBeacon>();
         c->FSID = "S";
         return c;
       },
       false},
      {"beacon without SID",
       [] {
         auto c = std::make_unique<TXMLRPCBeacon>();
         c->FBN = "B";
         return c;
       },
       false},
      {"alarm set without serial",
       [] {
         auto c = std::make_unique<TXMLRPCAlarmSet>();
         c->FSID = "S";
         return c;
       },
       false},
      {"alarm set with SID and serial",
       [] {
         auto c = std::make_unique<TXMLRPCAlarmSet>();
         c->FSID = "S";
         c->FSN = "1";
         return c;
       },
       true},
      {"alarm clear with unset alert type",
       [] {
         auto c = std::make_unique<TXMLRPCAlarmClear>();
         c->FSID = "S";
         c->FSN = "1";
         return c;
       },
       false},
      {"alarm clear with alert type 0",
       [] {
         auto c = std::make_unique<TXMLRPCAlarmClear>();
         c->FSID = "S";
         c->FSN = "1";
         c->FAlertType = 0;
         return c;
       },
       true},
      {"alarm query with alert type 255",
       [] {
         auto c = std::make_unique<TXMLRPCAlarmQuery>();
         c->FSID = "S";
         c->FSN = "1";
         c->FAlertType = 255;
         return c;
       },
       false},
      {"alarm query without serial",
       [] {
         auto c = std::make_unique<TXMLRPCAlarmQuery>();
         c->FSID = "S";
         c->FAlertType = 2;
         return c;
       },
       false},
  };
  for (const TValidateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto call = c.Make();
    QStringList lines;
    EXPECT_EQ(call->PrepareRequest(QStringLiteral("h"), lines), c.Valid);
    // A refused call leaves no lines and puts the validation text in Response. Deliver returns
    // false as well, so validation runs before any connection to the given URL.
    if (!c.Valid) {
      EXPECT_TRUE(lines.isEmpty());
      EXPECT_EQ(call->Response(), QStringLiteral("Inbound parameter validation failed"));
      EXPECT_FALSE(call->Deliver(QStringLiteral("http://127.0.0.1:1")));
    }
  }
}

// TNvXMLRPCYAMLClass holds factory functions; each CreateYAMLCall instance makes one call type,
// which its method name identifies.
TEST_F(YamlRequest, CallsAreCreatedThroughTheirClassReference) {
  const TNvXMLRPCYAMLClass classes[] = {&CreateYAMLCall<TXMLRPCBeacon>, &CreateYAMLCall<TXMLRPCVerify>};
  EXPECT_EQ(classes[0]()->GetMethodName(), QStringLiteral("beacon"));
  EXPECT_EQ(classes[1]()->GetMethodName(), QStringLiteral("verify"));
}

}  // namespace

// Subscriber file and durable store of the service.
#include "outside/webalarm_service/alarmstore.h"
#include "outside/webalarm_service/subscribers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One table row: the file text, whether Parse must succeed, and how many subscribers it must yield
// on success.
struct TSubscriberCase {
  const char* Name;
  QByteArray Text;
  bool Ok;
  int Count;
};

// As the cases show, a line holds a name, a passcode, then system ids or "*". CRLF endings and
// tabs are accepted, and lines that are blank or start with "#" are skipped. A line without a
// passcode, or a name given twice, fails the whole parse.
TEST(ServiceSubscribers, ParsesLinesCommentsAndRefusesBadOnes) {
  const TSubscriberCase cases[] = {
      {"empty", "", true, 0},
      {"comments and blanks", "# a\n\n   \n", true, 0},
      {"two subscribers", "A pa X Y\r\nB pb\t*\n", true, 2},
      {"no passcode", "A\n", false, 0},
      {"twice", "A p\nA q\n", false, 0},
  };
  for (const TSubscriberCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QHash<QString, TWebAlarmSubscriber> out;
    QString error;
    EXPECT_EQ(TWebAlarmSubscribers::Parse(c.Text, out, &error), c.Ok);
    // Count is only checked on success. On failure the message must name the line, so an operator
    // can find it.
    if (c.Ok)
      EXPECT_EQ(out.size(), c.Count);
    else
      EXPECT_TRUE(error.contains(QStringLiteral("line"))) << error.toStdString();
  }
  QHash<QString, TWebAlarmSubscriber> out;
  // A null error pointer is accepted when the caller does not want the message.
  ASSERT_TRUE(TWebAlarmSubscribers::Parse("A pa X Y\nB pb *\n", out, nullptr));
  EXPECT_EQ(out.value("A").Passcode, QStringLiteral("pa"));
  // "y" matches the listed "Y", so system ids are compared without regard to case. "Z" is not
  // listed, so it is refused.
  EXPECT_TRUE(out.value("A").KnowsSystem(QStringLiteral("y")));
  EXPECT_FALSE(out.value("A").KnowsSystem(QStringLiteral("Z")));
  // A "*" entry accepts every system id.
  EXPECT_TRUE(out.value("B").KnowsSystem(QStringLiteral("anything")));
}

// A refresh that fails must keep the last good list and not empty it.
TEST(ServiceSubscribers, BadEditKeepsThePreviousList) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("subs.txt"));
  // Truncate makes the second write replace the file, so no tail of the longer earlier text can
  // remain.
  auto write = [&](const QByteArray& aText) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aText);
  };
  write("A pa\n");
  TWebAlarmSubscribers subscribers(file);
  ASSERT_TRUE(subscribers.Refresh());
  write("A pa\nbroken\n");
  QString error;
  EXPECT_FALSE(subscribers.Refresh(&error));
  // A is still found after the failed refresh, so the old list stayed in force.
  EXPECT_TRUE(subscribers.Find(QStringLiteral("A")).has_value());
}

// The first store lives in its own scope and is gone before a second instance loads the same
// folder. Whatever the second one sees must therefore come from disk.
TEST(ServiceStore, AlarmsAndBeaconsPersistAcrossInstances) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("store"));
  QString id;
  {
    TWebAlarmStore store(folder);
    ASSERT_TRUE(store.Load());
    TBeaconRecord beacon{QStringLiteral("S"), QStringLiteral("B"),    QDateTime::currentDateTimeUtc(),
                         QStringLiteral("m"), {QStringLiteral("R1")}, {QStringLiteral("T1"), QStringLiteral("T2")}};
    ASSERT_TRUE(store.RecordBeacon(beacon));
    beacon.Receivers = {QStringLiteral("R9")};
    // A second beacon for the same system replaces the first. After the reload there is one
    // beacon, with receiver R9 only.
    ASSERT_TRUE(store.RecordBeacon(beacon));  // same system: replaced
    TAlarmRecord alarm;
    alarm.SID = QStringLiteral("S");
    alarm.SerialNumber = QStringLiteral("12");
    alarm.AlertType = 2;
    id = store.OpenAlarm(alarm);
    EXPECT_FALSE(id.isEmpty());
    // Opening the same system, serial and alert type again returns the existing alarm's id. A
    // different alert type is a separate alarm and gets a new id.
    EXPECT_EQ(store.OpenAlarm(alarm), id);
    alarm.AlertType = 3;
    EXPECT_NE(store.OpenAlarm(alarm), id);
  }
  TWebAlarmStore again(folder);
  ASSERT_TRUE(again.Load());
  ASSERT_EQ(again.Beacons().size(), 1);
  EXPECT_EQ(again.Beacons().first().Receivers, QStringList{QStringLiteral("R9")});
  EXPECT_EQ(again.Beacons().first().Transmitters.size(), 2);
  ASSERT_NE(again.FindOpenAlarm(QStringLiteral("S"), QStringLiteral("12"), 2), nullptr);
  EXPECT_EQ(again.FindOpenAlarm(QStringLiteral("S"), QStringLiteral("12"), 2)->Id, id);
  // CloseAlarms returns how many alarms it closed. The second call finds none open and returns 0.
  EXPECT_EQ(again.CloseAlarms(QStringLiteral("S"), QStringLiteral("12"), 2), 1);
  EXPECT_EQ(again.CloseAlarms(QStringLiteral("S"), QStringLiteral("12"), 2), 0);
  // Identifiers are not reused after a restart.
  TAlarmRecord next;
  next.SID = QStringLiteral("S");
  next.SerialNumber = QStringLiteral("13");
  // After a reload the id counter continues instead of restarting, so the new alarm cannot take
  // the old one's id.
  const QString nextId = again.OpenAlarm(next);
  EXPECT_NE(nextId, id);
}

// A store file that cannot be parsed makes Load fail with a message. The file must stay byte for
// byte as it was, so its data can still be recovered by hand.
TEST(ServiceStore, CorruptStoreFileIsReportedNotOverwritten) {
  QTemporaryDir dir;
  TWebAlarmStore store(dir.path());
  {
    // FileName is known before Load, so the test can place the broken file where Load will look.
    QFile f(store.FileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
  }
  QString error;
  EXPECT_FALSE(store.Load(&error));
  EXPECT_FALSE(error.isEmpty());
  QFile f(store.FileName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("{ not json"));
}

}  // namespace

// The service against hostile callers: bodies over the limit, requests that
// never finish, a body built to make a pattern backtrack, store files of the
// wrong shape.
#include "outside/webalarm_service/alarmstore.h"
#include "outside/webalarm_service/requestguard.h"
#include "outside/webalarm_service/servicewire.h"

#include "tests/support/webalarmserviceprocess.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Peak resident memory of a process, in kB (VmHWM).
qint64 PeakKb(qint64 aPid) {
  // Reads the VmHWM line, such as "VmHWM:  5120 kB": the text after the six-character tag is
  // trimmed and its first word parsed. Returns -1 when the file cannot be read or has no such
  // line, as on systems without /proc.
  QFile f(QStringLiteral("/proc/%1/status").arg(aPid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Sends a head and up to aBodyBytes of body; answers what came back before the
// connection ended (empty when the server reset it).
QByteArray Post(quint16 aPort, const QByteArray& aHead, qint64 aBodyBytes) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, aPort);
  // The text "no connection" is returned instead of an empty answer, so a failed connect is not
  // mistaken for a reset.
  if (!s.waitForConnected(10000)) return "no connection";
  s.write(aHead);
  const QByteArray chunk(1 << 20, 'x');
  // Sending stops early once the connection closes; each 1 MiB chunk waits until it is flushed or
  // until two seconds pass without progress, so 16 << 20 bytes is sixteen chunks.
  for (qint64 sent = 0; sent < aBodyBytes && s.state() == QAbstractSocket::ConnectedState; sent += chunk.size()) {
    s.write(chunk);
    while (s.bytesToWrite() > 0 && s.waitForBytesWritten(2000)) {
    }
  }
  QByteArray answer = s.readAll();
  while (s.waitForReadyRead(3000)) answer += s.readAll();
  return answer + s.readAll();
}

QByteArray Head(const QByteArray& aFraming) {
  // The closing blank line ends the head, so anything appended is body; aFraming supplies the
  // length or chunked headers.
  return "POST /system_sondel/api HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n" + aFraming + "\r\n";
}

TEST(ServiceHostile, BodiesOverTheLimitAreRefusedBeforeTheyAreRead) {
  QTemporaryDir dir;
  TWebAlarmServiceProcess service(dir.filePath(QStringLiteral("svc")), "S1 pw *\n");
  ASSERT_TRUE(service.Start());
  const qint64 before = PeakKb(service.Process().processId());
  // Eight callers at once, each announcing 100 MB and pushing 16 MB of it.
  std::vector<QByteArray> answers(8);
  std::vector<std::thread> callers;
  for (size_t i = 0; i < answers.size(); ++i)
    callers.emplace_back(
        [&, i] { answers[i] = Post(service.Port(), Head("Content-Length: 104857600\r\n"), qint64(16) << 20); });
  for (std::thread& t : callers) t.join();
  for (const QByteArray& a : answers)
    EXPECT_TRUE(a.isEmpty() || a.startsWith("HTTP/1.1 413")) << a.left(60).toStdString();
  // Chunked: refused once the chunks pass the limit.
  const QByteArray chunked = Post(service.Port(), Head("Transfer-Encoding: chunked\r\n") + "100000\r\n", 3 << 20);
  EXPECT_TRUE(chunked.isEmpty() || chunked.startsWith("HTTP/1.1 413")) << chunked.left(60).toStdString();

  const qint64 after = PeakKb(service.Process().processId());
  ASSERT_GT(before, 0);
  // Eight callers pushed 128 MiB in all; growth under 64 MiB (65536 kB) shows that the bodies were
  // not held whole.
  EXPECT_LT(after - before, 64 * 1024) << "peak grew from " << before << " kB to " << after << " kB";
  // A call within the limit is still answered.
  const QByteArray small = "<methodCall><methodName>Nope</methodName><params></params></methodCall>";
  // An unknown method within the limit still gets a 200; Connection: close lets Post's read loop
  // end when the server closes, rather than after three silent seconds.
  const QByteArray answer =
      Post(service.Port(),
           Head("Content-Length: " + QByteArray::number(small.size()) + "\r\nConnection: close\r\n") + small, 0);
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(60).toStdString();
}

TEST(ServiceHostile, RequestsNotFinishedInTimeAreClosed) {
  QTemporaryDir dir;
  TWebAlarmServiceProcess service(dir.filePath(QStringLiteral("svc")), "S1 pw *\n");
  service.SetExtraArguments({QStringLiteral("--request-timeout"), QStringLiteral("1")});
  ASSERT_TRUE(service.Start());
  std::vector<std::unique_ptr<QTcpSocket>> callers;
  const QByteArray partial[] = {"POST /system_sondel/api HTTP/1.1\r\nHost:", Head("Content-Length: 100\r\n") + "abc"};
  // Forty callers each leave a request unfinished: half send part of a head, and half send a full
  // head plus 3 of the 100 announced body bytes.
  for (int i = 0; i < 40; ++i) {
    callers.push_back(std::make_unique<QTcpSocket>());
    callers.back()->connectToHost(QHostAddress::LocalHost, service.Port());
    ASSERT_TRUE(callers.back()->waitForConnected(10000));
    callers.back()->write(partial[i % 2]);
    callers.back()->waitForBytesWritten(2000);
  }
  int closed = 0;
  for (auto& s : callers)
    if (s->state() == QAbstractSocket::UnconnectedState || s->waitForDisconnected(20000)) ++closed;
  EXPECT_EQ(closed, 40);
}

TEST(ServiceHostile, FramerFindsEachRequestsEnd) {
  // Each case gives bytes, the verdict they must produce and how many whole requests they hold.
  // "chunks over" accepts a 0x80000-byte chunk and then announces 0x80001 more, 1048577 bytes in
  // all, the same total "length over" announces; both are refused before that body arrives.
  const struct {
    const char* name;
    QByteArray bytes;
    TRequestFramer::TVerdict verdict;
    int requests;
  } cases[] = {
      {"no body", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", TRequestFramer::TVerdict::RequestDone, 1},
      {"length", Head("Content-Length: 3\r\n") + "abc", TRequestFramer::TVerdict::RequestDone, 1},
      {"half a body", Head("Content-Length: 3\r\n") + "ab", TRequestFramer::TVerdict::More, 0},
      {"two pipelined", Head("Content-Length: 1\r\n") + "a" + Head("Content-Length: 2\r\n") + "bc",
       TRequestFramer::TVerdict::RequestDone, 2},
      {"chunked", Head("Transfer-Encoding: chunked\r\n") + "3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n",
       TRequestFramer::TVerdict::RequestDone, 1},
      {"length over", Head("Content-Length: 1048577\r\n"), TRequestFramer::TVerdict::TooLarge, 0},
      {"chunks over", Head("Transfer-Encoding: chunked\r\n") + "80000\r\n" + QByteArray(0x80000, 'a') + "\r\n80001\r\n",
       TRequestFramer::TVerdict::TooLarge, 0},
      {"head over", "POST / HTTP/1.1\r\nX: " + QByteArray(70000, 'a'), TRequestFramer::TVerdict::TooLarge, 0},
      {"bad length", Head("Content-Length: -5\r\n"), TRequestFramer::TVerdict::Bad, 0},
      {"other coding", Head("Transfer-Encoding: gzip\r\n"), TRequestFramer::TVerdict::Bad, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole, and byte by byte: the verdict does not depend on how the bytes arrive.
    TRequestFramer whole({});
    int n = 0;
    EXPECT_EQ(whole.Feed(c.bytes.constData(), c.bytes.size(), &n), c.verdict);
    EXPECT_EQ(n, c.requests);
    TRequestFramer drip({});
    int m = 0;
    TRequestFramer::TVerdict last = TRequestFramer::TVerdict::More;
    // Fed byte by byte, last keeps the latest verdict other than More; for "half a body" it stays
    // More.
    for (qsizetype i = 0; i < c.bytes.size(); ++i) {
      const TRequestFramer::TVerdict v = drip.Feed(c.bytes.constData() + i, 1, &m);
      if (v != TRequestFramer::TVerdict::More) last = v;
      if (v == TRequestFramer::TVerdict::TooLarge || v == TRequestFramer::TVerdict::Bad) break;
    }
    EXPECT_EQ(last, c.verdict);
    EXPECT_EQ(m, c.requests);
  }
}

TEST(ServiceHostile, ParametersParseInOneScan) {
  const struct {
    const char* name;
    QByteArray body;
    QStringList params;
  } cases[] = {
      {"typed and bare",
       "<methodCall><methodName>RpcCall</methodName><params><param><value><string>a b</string>"
       "</value></param><param> <value> bare </value> </param></params></methodCall>",
       {"a b", "bare "}},
      {"unclosed value", "<methodCall><methodName>M</methodName><params><param><value>x</params></methodCall>", {}},
      // One megabyte of blanks after an opened value: read once, not once per blank.
      {"blank run",
       "<methodCall><methodName>RpcCall</methodName><params><param><value>" + QByteArray((1 << 20) - 200, ' ') +
           "</params></methodCall>",
       {}},
  };
  // A value typed as string keeps its blanks ("a b"), while a bare value loses its leading blanks
  // but keeps the trailing one ("bare "). An unclosed value yields no parameters, yet the call
  // still parses.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRpcCallRequest call;
    QString error;
    // The blank run is (1 << 20) - 200 blanks, so with its tags the body stays near one megabyte;
    // it must still parse without error.
    ASSERT_TRUE(ParseRpcCall(c.body, call, error)) << error.toStdString();
    EXPECT_EQ(call.Params, c.params);
  }
}

QString WriteStore(const QTemporaryDir& aDir, const QByteArray& aText) {
  QFile f(aDir.filePath(QStringLiteral("webalarm-store.json")));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(aText);
  return f.fileName();
}

TEST(ServiceHostile, StoreOfTheWrongShapeIsRefusedAndKept) {
  // Each text breaks one rule: wrong types for alarms, systems, next_id or alert_type; a next_id
  // of 0; an alarm that is not an object; two alarms with id "1"; an alarm without an id; or a
  // numeric id.
  const QByteArray bad[] = {
      R"({"alarms":"oops"})",
      R"({"systems":{"sid":"S"}})",
      R"({"next_id":"7"})",
      R"({"next_id":0})",
      R"({"alarms":[1]})",
      R"({"alarms":[{"id":"1","sid":"S","sn":"12","alert_type":"two"}]})",
      R"({"alarms":[{"id":"1","sid":"S","sn":"12","alert_type":2},{"id":"1","sid":"S","sn":"13","alert_type":2}]})",
      R"({"alarms":[{"sid":"S","sn":"12","alert_type":2}]})",
      R"({"alarms":[{"id":1,"sid":"S","sn":"12","alert_type":2}]})",
  };
  for (const QByteArray& text : bad) {
    SCOPED_TRACE(text.toStdString());
    QTemporaryDir dir;
    const QString file = WriteStore(dir, text);
    TWebAlarmStore store(dir.path());
    QString error;
    // Load must fail with the "is not a store file" message and leave the file exactly as written.
    EXPECT_FALSE(store.Load(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("is not a store file"))) << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
  }
  // A service on such a file does not start.
  QTemporaryDir dir;
  TWebAlarmServiceProcess service(dir.filePath(QStringLiteral("svc")), "S1 pw *\n");
  QDir().mkpath(service.StoreFolder());
  QFile f(service.StoreFolder() + QStringLiteral("/webalarm-store.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(R"({"alarms":"oops"})");
  f.close();
  // Start fails, the process exits with code 1, and the store file is left untouched.
  EXPECT_FALSE(service.Start());
  service.Process().waitForFinished(10000);
  EXPECT_EQ(service.Process().exitCode(), 1);
  EXPECT_EQ(service.Store(), QByteArray(R"({"alarms":"oops"})"));
}

TEST(ServiceHostile, NewAlarmNeverTakesAnIdInUse) {
  QTemporaryDir dir;
  // Ids "1" and "2" are in use, so the next alarm must get "3".
  WriteStore(dir, R"({"alarms":[{"id":"1","sid":"S","sn":"12","alert_type":2},)"
                  R"({"id":"2","sid":"S","sn":"13","alert_type":2}]})");
  TWebAlarmStore store(dir.path());
  ASSERT_TRUE(store.Load());
  TAlarmRecord alarm;
  alarm.SID = QStringLiteral("S");
  alarm.SerialNumber = QStringLiteral("14");
  alarm.AlertType = 2;
  const QString id = store.OpenAlarm(alarm);
  EXPECT_EQ(id, QStringLiteral("3"));
}

TEST(ServiceHostile, AlarmSetAgainFollowsTheReading) {
  QTemporaryDir dir;
  TWebAlarmStore store(dir.path());
  ASSERT_TRUE(store.Load());
  TAlarmRecord alarm;
  alarm.SID = QStringLiteral("S");
  alarm.SerialNumber = QStringLiteral("12");
  alarm.AlertType = 2;
  alarm.Current = QStringLiteral("31.5");
  alarm.EventTime = QStringLiteral("46369.5");
  // Opening the same SID, serial and alert type again returns the first id and updates Current and
  // EventTime.
  const QString id = store.OpenAlarm(alarm);
  alarm.Current = QStringLiteral("33.0");
  alarm.EventTime = QStringLiteral("46369.6");
  EXPECT_EQ(store.OpenAlarm(alarm), id);
  // A second store loaded from the same folder sees one alarm with the latest values, so OpenAlarm
  // wrote them to disk.
  TWebAlarmStore again(dir.path());
  ASSERT_TRUE(again.Load());
  const TAlarmRecord* open = again.FindOpenAlarm(QStringLiteral("S"), QStringLiteral("12"), 2);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->Id, id);
  EXPECT_EQ(open->Current, QStringLiteral("33.0"));
  EXPECT_EQ(open->EventTime, QStringLiteral("46369.6"));
  EXPECT_EQ(again.Alarms().size(), 1);
}

}  // namespace

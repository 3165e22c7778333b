// velquist-host runs the engine library: the bridge asks the logging service
// of sondeldatalog for its inventory, retries its beacon on every tick while
// the web alarm service is down, and logs to "alarmgate.log" through the
// SondelLog component.
#include "common/sondeldevconst.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/scriptedserver.h"
#include "tests/support/toolrunner.h"
#include "tests/support/webalarmserviceprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs sondel-regsvr on the library in the binaries folder; a non-zero exit fails the test and
// shows the tool's error output. The ASSERT returns only from this helper.
void Register(const QString& aLibrary) {
  const TToolResult r = RunTool(QStringLiteral("sondel-regsvr"), {BinDir() + QLatin1Char('/') + aLibrary});
  ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
}

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  // A missing or unreadable file reads as empty, so the waits below keep polling until the log
  // appears.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WaitFor(const std::function<bool()>& aCondition, int aMs) {
  QElapsedTimer clock;
  clock.start();
  // Returns true as soon as the condition holds, and false at the first failed check after more
  // than aMs have passed; polls every 100 ms.
  while (!aCondition()) {
    if (clock.elapsed() > aMs) return false;
    QThread::msleep(100);
  }
  return true;
}

// The lines the logging service answers to a command, between "OK" and "END".
QStringList Inquiry(quint16 aPort, const QByteArray& aCommand, bool aPairs) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, aPort);
  if (!s.waitForConnected(10000)) return {};
  auto line = [&] {
    while (!s.canReadLine() && s.waitForReadyRead(5000)) {
    }
    return QString::fromLatin1(s.readLine()).trimmed();
  };
  // The first line is the greeting, which is read and dropped.
  line();
  s.write(aCommand + "\r\n");
  QStringList out;
  // Any answer other than "OK" gives an empty list.
  if (line() != QStringLiteral("OK")) return out;
  // Stops at "END", or at an empty line, which is also what a read yields after five seconds
  // without data.
  for (QString l = line(); l != QStringLiteral("END") && !l.isEmpty(); l = line()) {
    out << l;
    // With aPairs, each entry takes two lines and the second is skipped, so RCVRS gives names
    // only.
    if (aPairs) line();
  }
  return out;
}

TEST(VelquistHost, BeaconsTheLoggingServiceInventoryAndRetriesWhileTheServiceIsDown) {
  TIsolatedEnvironment settings;
  Register(QStringLiteral("libSondelLoggerEngine.so"));
  Register(QStringLiteral("libsondelutility.so"));
  Register(QStringLiteral("libvelquistengine.so"));

  // Two ports: one for the logging service, and one where the web alarm service will listen only
  // later.
  const quint16 systemPort = ClosedPort();
  const quint16 alarmPort = ClosedPort();
  gSondelSettings->SetSystemPort(systemPort);
  gSondelSettings->SetDocsPath(settings.Path(QStringLiteral("data")));
  QDir().mkpath(settings.Path(QStringLiteral("logs")));
  gSondelSettings->SetLogsPath(settings.Path(QStringLiteral("logs")));
  gSondelSettings->SetAlarmMode(amAlarmGate);
  gSondelSettings->SetAlarmgateBeaconName(QStringLiteral("Lab"));
  gSondelSettings->SetAlarmgateBeaconRate(0);
  // The alarm account points at the alarm port, where nothing listens until the service is started
  // below.
  SetAlarmgateAccount(QStringLiteral("http://127.0.0.1:%1").arg(alarmPort), QStringLiteral("SITE-1"),
                      QStringLiteral("pass"));
  const QString log = gSondelSettings->LogsPath() + QStringLiteral("alarmgate.log");

  QProcess logging;
  logging.start(BinDir() + QStringLiteral("/sondeldatalog"), {});
  ASSERT_TRUE(logging.waitForStarted(30000));
  // Waits until the logging service prints "started" or exits; the next check tells these two
  // apart.
  ASSERT_TRUE(WaitFor(
      [&] {
        logging.waitForReadyRead(100);
        return logging.state() != QProcess::Running || logging.readAllStandardOutput().contains("started");
      },
      60000));
  ASSERT_EQ(logging.state(), QProcess::Running) << logging.readAllStandardError().toStdString();
  const QStringList receivers = Inquiry(systemPort, "RCVRS", true);
  const QStringList transmitters = Inquiry(systemPort, "TXS", false);
  ASSERT_FALSE(receivers.isEmpty());
  ASSERT_FALSE(transmitters.isEmpty());

  QProcess host;
  host.start(BinDir() + QStringLiteral("/velquist-host"), {});
  ASSERT_TRUE(host.waitForStarted(30000));

  // First tick ten seconds after Start: the web alarm service is not there yet.
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).contains("Beacon ->Lab<- failed."); }, 40000))
      << ReadAll(log).constData() << host.readAllStandardError().constData();
  // A snapshot of the log while the alarm service is down: the startup line and a not-sent reason,
  // but no emitted beacon.
  const QByteArray failing = ReadAll(log);
  EXPECT_TRUE(failing.contains("Velquist Engine started. V(1.0.0.0)\n")) << failing.constData();
  EXPECT_TRUE(failing.contains("Beacon ->Lab<- not sent: ")) << failing.constData();
  EXPECT_FALSE(failing.contains("Beacon emitted"));

  TWebAlarmServiceProcess service(settings.Path(QStringLiteral("service")), "SITE-1 pass Lab\n");
  ASSERT_TRUE(service.Start(alarmPort));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).contains("Beacon emitted"); }, 40000)) << ReadAll(log).constData();

  const QByteArray store = service.Store();
  for (const QString& r : receivers)
    EXPECT_TRUE(store.contains(QByteArray("\"") + r.toLatin1() + '"')) << r.toStdString() << store.constData();
  // Transmitter lines carry live readings: their serial and receiver stay put.
  for (const QString& t : transmitters) {
    // Only the first two comma fields, serial and receiver, are compared, since the rest of the
    // line holds readings.
    const QByteArray stable = t.section(u',', 0, 1).toLatin1();
    EXPECT_TRUE(store.contains(QByteArray("\"") + stable)) << t.toStdString() << store.constData();
  }

  ::kill(pid_t(host.processId()), SIGTERM);
  // After SIGTERM the host must exit with code 0 and end its log with the stopped line.
  ASSERT_TRUE(host.waitForFinished(30000));
  EXPECT_EQ(host.exitCode(), 0);
  const QByteArray finalLog = ReadAll(log);
  EXPECT_TRUE(finalLog.endsWith("Velquist Engine stopped.\n")) << finalLog.constData();
  // Every line carries its time stamp.
  for (const QByteArray& line : finalLog.trimmed().split('\n'))
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromLatin1(line.left(19)), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        << line.constData();

  ::kill(pid_t(logging.processId()), SIGTERM);
  // The logging service is stopped the same way; its exit is not checked.
  logging.waitForFinished(30000);
}

// With a fresh isolated environment and no Register calls, the host exits with code 1 and names
// VelquistEngine.Velquist on its error output.
TEST(VelquistHost, FailsClearlyWhenTheEngineIsNotRegistered) {
  TIsolatedEnvironment settings;
  QProcess host;
  host.start(BinDir() + QStringLiteral("/velquist-host"), {});
  ASSERT_TRUE(host.waitForFinished(30000));
  EXPECT_EQ(host.exitCode(), 1);
  EXPECT_TRUE(host.readAllStandardError().contains("VelquistEngine.Velquist"));
}

}  // namespace

// The whole road: the service host starts the registered engine, sondelctl
// talks to it, a downloaded file reads in the collector, DOWN and UP stop
// and resume the writing.
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <csignal>

#include "desktop/data/rfdatacollector.h"
#include "desktop/data/rfdatastream.h"
#include "desktop/data/samplebuffer.h"
#include "desktop/service_link/rftcpclient.h"
#include "platform/daynumber.h"
#include "tests/service_host/hostfixture.h"

namespace {
struct TCtl {
  int code;
  QStringList lines;
};

qint64 DataBytes(const QString& folder) {
  qint64 total = 0;
  QDirIterator it(folder, {"*.drc"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

// The scans of the folder's data files stamped after `from` and before `to`.
int ScansBetween(const QString& folder, TDateTime from, TDateTime to) {
  int n = 0;
  QDirIterator it(folder, {"*.drc"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    TRFDataStream stream;
    stream.Open(it.next());
    const std::unique_ptr<TSondelSampleBuffer> buffer = NewSampleBuffer(stream.ChannelLayout());
    if (!buffer) continue;
    while (stream.ReadScan(*buffer))
      if (buffer->GetTime() > from && buffer->GetTime() < to) ++n;
  }
  return n;
}

// Waits (generously) until the predicate holds.
template <class F>
bool WaitFor(F f, int ms = 30000) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    if (f()) return true;
    QThread::msleep(100);
  }
  return f();
}
}  // namespace

class EndToEnd : public HostTest {
 protected:
  TCtl Ctl(const QStringList& args) {
    QProcess p;
    p.start(Bin("sondelctl"), QStringList{"--host", "127.0.0.1", "--port", QString::number(port)} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (out.endsWith('\n')) out.chop(1);
    return {p.exitCode(), out.isEmpty() ? QStringList() : out.split('\n')};
  }
  quint16 port = 0;
};

TEST_F(EndToEnd, HostEngineCtlAndCollectorTogether) {
  RegisterEngine();
  ConfigureEngine(1, 1);  // a scan every second, one day of history

  QProcess host;
  host.start(Bin("sondeldatalog"), {});
  ASSERT_TRUE(host.waitForStarted(30000));
  QByteArray said;
  ASSERT_TRUE(WaitFor(
      [&] {
        host.waitForReadyRead(100);
        said += host.readAllStandardOutput();
        return said.contains("Sondel Data Service started") || host.state() != QProcess::Running;
      },
      120000));
  ASSERT_EQ(host.state(), QProcess::Running) << host.readAllStandardError().toStdString();
  port = EnginePort();
  ASSERT_NE(port, 0);
  gSondelSettings->SetSystemPort(port);  // for the collector's download below

  const TCtl receivers = Ctl({"receivers"});
  EXPECT_EQ(receivers.code, 0);
  EXPECT_EQ(receivers.lines, QStringList({"USB8-0417= 1", "USB32-2290= 2"}));

  const TCtl files = Ctl({"files"});
  ASSERT_EQ(files.code, 0);
  ASSERT_GE(files.lines.size(), 2);  // one day of history: at least two files
  const QString name = files.lines.first();
  EXPECT_TRUE(name.contains('\\')) << "month folder, as the desktop asks for it";

  // Downloaded through the protocol, every scan passes its checksum.
  const TCtl fetched = Ctl({"fetch", name});
  ASSERT_EQ(fetched.code, 0);
  TRFDataStream stream;
  ASSERT_TRUE(stream.Open(fetched.lines.value(0)));
  std::unique_ptr<TSondelSampleBuffer> buffer;
  if (stream.ChannelLayout() == 1)
    buffer = std::make_unique<TSondelSampleBufferSingle>();
  else
    buffer = std::make_unique<TSondelSampleBufferMulti>();
  int scans = 0;
  while (stream.ReadScan(*buffer)) ++scans;
  EXPECT_EQ(stream.ErrorCode(), 0);
  EXPECT_GT(scans, 0);
  stream.Close();
  QFile::remove(fetched.lines.value(0));

  // The collector finds the name neither as given nor under its data path,
  // so it downloads it, reads it and deletes it when freed.
  gSondelSettings->SetDocsPath(env.Root() + "/elsewhere");
  TTcpClientScope clientScope;
  QString downloaded;
  {
    TRfDataCollector collector;
    EXPECT_EQ(collector.ReadFiles(QStringList{name}), scans);
    ASSERT_EQ(collector.TempFiles().Count(), 1);
    downloaded = collector.TempFiles().first();
    EXPECT_TRUE(QFile::exists(downloaded));
  }
  EXPECT_FALSE(QFile::exists(downloaded));

  // DOWN stops the writing, UP resumes it: the files then hold no scan of
  // the time between, though scans fell due in it (every whole second).
  EXPECT_EQ(Ctl({"stop"}).lines, QStringList({"not logging"}));  // the state after the command
  const TDateTime stoppedAt = Now();
  EXPECT_EQ(Ctl({"state"}).code, 1);
  const qint64 stopped = DataBytes(Data());
  const TDateTime dueWhileStopped = (std::floor(stoppedAt * 86400) + 2) / 86400;
  ASSERT_TRUE(WaitFor([&] { return Now() > dueWhileStopped; }));
  const TDateTime startedAt = Now();
  const TCtl started = Ctl({"start"});
  EXPECT_EQ(started.code, 0);
  EXPECT_EQ(started.lines, QStringList({"logging"}));
  EXPECT_TRUE(WaitFor([&] { return DataBytes(Data()) > stopped; }));
  EXPECT_EQ(ScansBetween(Data(), stoppedAt, startedAt), 0);
  EXPECT_GT(ScansBetween(Data(), startedAt, startedAt + 1), 0);  // the scans' times do read

  ::kill(pid_t(host.processId()), SIGTERM);
  ASSERT_TRUE(host.waitForFinished(30000));
  EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(host.exitCode(), 0);
}

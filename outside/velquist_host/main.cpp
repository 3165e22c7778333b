// velquist-host: the outside client of the engine library. Creates the
// Velquist object by its class identifier, calls Start on the main thread
// (which runs the event loop the bridge's timer needs), and on SIGTERM or
// SIGINT calls Stop and releases the object.
#include "common/programinfo.h"
#include "engine/velquistengine_tlb.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: velquist-host\n"
    "       velquist-host --help | --version\n"
    "Creates the registered engine library (Velquist, registered with sondel-regsvr),\n"
    "starts it and runs it until SIGTERM or SIGINT, then stops and releases it.\n"
    "The engine sends beacons to the web alarm service of the settings (AGServers)\n"
    "when the alarm mode is the web alarm mode; its log is alarmgate.log in LogsPath.\n"
    "exit status: 0 stopped by a signal, 1 the engine could not be created, 2 bad arguments\n";

// Signals are turned into bytes on a socket pair, so the event loop handles shutdown outside the
// signal handler.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  // Only write is called here, since it may run inside a signal handler; a failed write is
  // ignored.
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream err(stderr);
  QTextStream out(stdout);
  const QStringList args = app.arguments().mid(1);
  if (AnswerHelpOrVersion(args, QStringLiteral("velquist-host"), QString::fromLatin1(kUsage))) return 0;
  if (!args.isEmpty())
    return UsageError(QStringLiteral("velquist-host"), QStringLiteral("unexpected argument: ") + args.first());

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) {
    err << "velquist-host: cannot set up signal handling\n";
    return 1;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART resumes system calls that the signal interrupted instead of failing them.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  ComPtr<IVelquist> engine;
  const HRESULT hr = CoCreateInstance(CLSID_Velquist, IID_IVelquist, engine.PutVoid());
  if (FAILED(hr) || !engine) {
    err << "velquist-host: cannot create " << kVelquistProgId << " " << CLSID_Velquist.ToString() << ": "
        << ComErrorText(hr) << "\n";
    return 1;
  }

  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  // Reads nothing from the socket. Disabling the notifier keeps later signals from running Stop on
  // an engine already released.
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
    notifier.setEnabled(false);
    engine->Stop();
    // After Reset the pointer is empty, so the block after exec skips a second Stop.
    engine.Reset();
    QCoreApplication::quit();
  });

  engine->Start();
  out << "velquist-host: engine started\n";
  out.flush();
  // Quitting from the signal path makes exec return 0, which is the exit status.
  const int rc = app.exec();
  // Covers the event loop ending some other way while the engine is still held.
  if (engine) {
    engine->Stop();
    engine.Reset();
  }
  out << "velquist-host: engine stopped\n";
  return rc;
}

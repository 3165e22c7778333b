// sondel-webalarm-service --listen ADDRESS:PORT --subscribers FILE --store DIR [--request-timeout SECONDS]
#include "outside/webalarm_service/webalarmservice.h"

#include "common/programinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a local socket pair. The signal handler writes to index 1 and a notifier in the
// event loop watches index 0, so the quit happens outside the handler. Both stay -1 until main
// sets them up.
int gSignalPipe[2] = {-1, -1};

// Only a one-byte write happens here, a call allowed inside a signal handler. The byte's value is
// never read; only its arrival wakes the notifier.
void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// The text is split at the last colon so IPv6 literals keep their own colons: "[::1]:8080" gives
// host ::1 and port 8080. A missing colon, an empty host, or a port that is not a number or is
// above 65535 fails, while port 0 passes. Apart from "localhost" (the IPv4 loopback), only literal
// addresses are accepted, because host names fail setAddress.
bool SplitAddress(const QString& aText, QHostAddress& aAddress, quint16& aPort) {
  const qsizetype colon = aText.lastIndexOf(u':');
  if (colon <= 0) return false;
  QString host = aText.left(colon);
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  bool ok = false;
  const uint port = aText.mid(colon + 1).toUInt(&ok);
  if (!ok || port > 65535) return false;
  if (host == QStringLiteral("localhost"))
    aAddress = QHostAddress(QHostAddress::LocalHost);
  else if (!aAddress.setAddress(host))
    return false;
  aPort = quint16(port);
  return true;
}

}  // namespace

// Exit code 2 is for argument errors found before anything is opened. Exit code 1 is for a failure
// to open the files, to set up signals or to listen.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sondel-webalarm-service"));
  QCoreApplication::setApplicationVersion(SuiteVersion());
  QTextStream err(stderr);
  QTextStream out(stdout);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Web alarm service for beacons and alarms of Sondel systems: answers the RpcCall\n"
                     "requests of the web alarm calls over plain HTTP at /system_sondel/api.\n"
                     "Exit status: 0 stopped by SIGTERM or SIGINT, 1 cannot open the store or listen,\n"
                     "2 bad arguments."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption({QStringLiteral("listen"), QStringLiteral("Address and port to listen on (port 0: any free port)."),
                    QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:8080")});
  parser.addOption({QStringLiteral("subscribers"),
                    QStringLiteral("Subscriber file: SID, passcode and system names a line."), QStringLiteral("FILE")});
  parser.addOption({QStringLiteral("store"), QStringLiteral("Folder of the durable store."), QStringLiteral("DIR")});
  parser.addOption({QStringLiteral("request-timeout"),
                    QStringLiteral("Seconds a connection has to send a whole request (default 30)."),
                    QStringLiteral("SECONDS"), QStringLiteral("30")});
  if (!parser.parse(app.arguments())) {
    err << parser.errorText() << "\n";
    return 2;
  }
  if (parser.isSet(QStringLiteral("help"))) {
    // The program's name, not the path it was started by (the manual page shows this text).
    out << parser.helpText().replace(app.arguments().constFirst(), QStringLiteral("sondel-webalarm-service"));
    return 0;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    out << "sondel-webalarm-service " << SuiteVersion() << "\n";
    return 0;
  }
  QHostAddress address;
  quint16 port = 0;
  if (!SplitAddress(parser.value(QStringLiteral("listen")), address, port)) {
    err << "bad --listen value, expected ADDRESS:PORT\n";
    return 2;
  }
  if (!parser.isSet(QStringLiteral("subscribers")) || !parser.isSet(QStringLiteral("store"))) {
    err << "--subscribers and --store are required\n";
    return 2;
  }

  bool timeoutOk = false;
  const double timeout = parser.value(QStringLiteral("request-timeout")).toDouble(&timeoutOk);
  // The accepted range is above 0 up to 3600. For example, 2.5 becomes 2500 ms below.
  if (!timeoutOk || timeout <= 0 || timeout > 3600) {
    err << "bad --request-timeout value, expected seconds between 0 and 3600\n";
    return 2;
  }

  TWebAlarmService service(parser.value(QStringLiteral("subscribers")), parser.value(QStringLiteral("store")));
  TRequestLimits limits;
  limits.requestTimeoutMs = int(timeout * 1000);
  service.SetLimits(limits);
  QString error;
  // Open reads the subscriber file and the store before any socket is bound, so a bad file ends
  // the program before a request is served.
  if (!service.Open(error)) {
    err << error << "\n";
    return 1;
  }

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) {
    err << "cannot set up signal handling\n";
    return 1;
  }
  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  // Listen returns the port actually bound, which differs from the requested one when 0 was asked,
  // and returns 0 on failure.
  const quint16 bound = service.Listen(address, port);
  if (bound == 0) {
    err << "cannot listen on " << parser.value(QStringLiteral("listen")) << "\n";
    return 1;
  }
  // Callers that asked for port 0 read the chosen port from this line.
  const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                            ? QStringLiteral("[%1]").arg(address.toString())
                            : address.toString();
  out << "listening on http://" << shown << ":" << bound << "\n";
  out.flush();
  // This returns 0 once the notifier has quit the loop after SIGTERM or SIGINT.
  return app.exec();
}

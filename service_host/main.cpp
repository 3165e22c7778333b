// sondeldatalog: the data-log service host.
//   sondeldatalog INSTALL [SILENT]    register the service with systemd
//   sondeldatalog UNINSTALL [SILENT]  remove it
//   sondeldatalog                     run the service in the foreground until SIGTERM/SIGINT
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "service_host/sondeldatalogmain.h"
#include "service_host/systemdunit.h"
#include "platform/secretmemory.h"
#include "service_host/auditreceiver.h"

namespace {
// Both ends of a socketpair: the signal handler writes one byte to end 1 and the event loop's
// notifier reads end 0, so stopping happens outside the handler.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

// Strips every leading "/" or "-", so "--install", "/Install" and "INSTALL" all match.
bool IsSwitch(const QString& arg, const char* name) {
  QString a = arg;
  while (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-'))) a.remove(0, 1);
  return a.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Failures go to stderr even with SILENT; only success messages are suppressed.
void Say(bool silent, bool ok, const QString& text) {
  if (!ok)
    std::fprintf(stderr, "sondeldatalog: %s\n", qPrintable(text));
  else if (!silent)
    std::printf("%s\n", qPrintable(text));
}
}  // namespace

const char kUsage[] =
    "usage: sondeldatalog [INSTALL|UNINSTALL] [SILENT]\n"
    "  INSTALL     register the service (a systemd unit)\n"
    "  UNINSTALL   remove it\n"
    "  SILENT      no message on success\n"
    "  (none)      run the service in the foreground until SIGTERM/SIGINT\n"
    "  --help | --version\n"
    "Switches may start with \"/\" or \"-\" and ignore letter case.\n";

int main(int argc, char** argv) {
  // The engine reads the stored mail and archive passwords in this process.
  MarkProcessNonDumpable();
  QCoreApplication app(argc, argv);
  if (AnswerHelpOrVersion(app.arguments().mid(1), QStringLiteral("sondeldatalog"), QString::fromLatin1(kUsage)))
    return 0;
  TSondelSettingsScope settings;
  bool install = false, uninstall = false, silent = false;
  for (const QString& a : app.arguments().mid(1)) {
    // Switches may come in any order and repeat; INSTALL wins over UNINSTALL when both are given.
    if (IsSwitch(a, "INSTALL"))
      install = true;
    else if (IsSwitch(a, "UNINSTALL"))
      uninstall = true;
    else if (IsSwitch(a, "SILENT"))
      silent = true;
    else {
      return UsageError(QStringLiteral("sondeldatalog"), QStringLiteral("unknown switch ") + a);
    }
  }
  // Install and uninstall return before any signal handling or engine start, with exit code 1 on
  // failure.
  if (install || uninstall) {
    const TServiceInstallResult r =
        install ? InstallService(QCoreApplication::applicationFilePath()) : UninstallService();
    Say(silent, r.ok, r.message);
    return r.ok ? 0 : 1;
  }

  // Created before the handlers are installed, so OnSignal never writes to an unset descriptor.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return 1;
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  TRFDataLogService service;
  if (!service.ServiceStart()) {
    std::fprintf(stderr, "sondeldatalog: %s\n", qPrintable(service.LastError()));
    return 1;
  }
  std::printf("%s started (port %d)\n", TRFDataLogService::kDisplayName, gSondelSettings->SystemPort());
  std::fflush(stdout);
  // Started only after the engine runs; a failure is logged and the service keeps running without
  // it.
  TAuditReceiver audit;
  QString auditWhy;
  if (!audit.Start(&auditWhy))
    TRFDataLogService::Log(QStringLiteral("audit entries of other programs are not taken: %1").arg(auditWhy));
  QSocketNotifier stop(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
    char c;
    [[maybe_unused]] ssize_t n = ::read(gSignalPipe[0], &c, 1);
    service.ServiceStop();
    app.quit();
  });
  // After exec returns, locals go in reverse order: audit stops and joins its thread before the
  // service's destructor, whose ServiceStop does nothing once the engine was reset.
  const int rc = app.exec();
  std::printf("%s stopped\n", TRFDataLogService::kDisplayName);
  return rc;
}

/*
 * Runs the simulated engine on a thread of its own. Start launches RunEngine there and blocks on a
 * promise until the engine either listens or reports why it cannot. RunEngine builds the
 * environment from a settings instance created on that thread and loads or creates the engine
 * configuration. It then fills history, opens the server and drives scans from a timer inside a
 * local event loop. Stop quits that loop and waits for the thread, which destroys the core, server
 * and settings there.
 */
#include "loggingengine.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <future>

#include "common/mail/smtpsettings.h"
#include "common/sondelsettings.h"
#include "platform/storefolder.h"
#include "enginecore.h"
#include "engineserver.h"

namespace {
struct TStartResult {
  bool ok = false;
  QString error;
  quint16 port = 0;
  QString address;
};

// Turns backslashes into slashes and drops trailing slashes, but keeps a lone "/": "C:\data\"
// becomes "C:/data".
QString Folder(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

// Everything the engine thread needs, read from its own settings instance
// (the store is not shared across threads).
TEngineEnvironment Environment(const TEngineOptions& o, TRfConfiguration& cfg, int& port, QString& listen) {
  // The lambdas below capture cfg by reference, so env must not outlive the settings object passed
  // in. RunEngine keeps both alive for the whole thread.
  TEngineEnvironment env;
  env.dataFolder = Folder(o.dataFolder.isEmpty() ? cfg.DocsPath() : o.dataFolder);
  env.logsFolder = Folder(o.logsFolder.isEmpty() ? cfg.LogsPath() : o.logsFolder);
  // The stored default is a Windows drive path: keep the
  // engine's records beside its data rather than in the working folder.
  if (!QDir::isAbsolutePath(env.logsFolder)) env.logsFolder = env.dataFolder + QStringLiteral("/logs");
  env.configPath = o.configPath.isEmpty()
                       ? cfg.GetStringValue(TSondelLoggerEngine::kConfigKey,
                                            cfg.GetApplicationPath() + QStringLiteral("sondelengine.conf"))
                       : o.configPath;
  env.alarmIntervalMinutes = cfg.AlarmInterval();
  env.senderAddress = cfg.AlarmSenderAddress();
  env.smtp = [&cfg] { return ReadSmtpSettings(cfg); };
  // Returns no contacts unless the master alarm switch is on and the mode includes SMTP. Contacts
  // set for the sensor win over the general alarm addresses unless they are blank.
  env.alarmContacts = [&cfg](quint32 serial) {
    const TAlarmMode mode = cfg.AlarmMode();
    if (!cfg.AlarmMaster() || (mode != amSMTP && mode != amBoth)) return QString();
    const QString own = cfg.SensorAlarmContacts(int(serial));
    return own.trimmed().isEmpty() ? cfg.AlarmAddresses() : own;
  };
  env.mailFolder =
      o.mailFolder.isEmpty() ? QFileInfo(MachineStoreFolder()).absolutePath() + QStringLiteral("/mail") : o.mailFolder;
  env.now = o.now;
  // A negative option port means the stored system port is used.
  port = o.port >= 0 ? o.port : cfg.SystemPort();
  listen = o.listenAddress.isEmpty()
               ? cfg.GetStringValue(TSondelLoggerEngine::kListenKey, TSondelLoggerEngine::kDefaultListenAddress)
               : o.listenAddress;
  env.limits = [&cfg](quint32 serial) {
    const int s = int(serial);
    return TTxLimits{cfg.LowLimitTemp(s), cfg.HighLimitTemp(s), cfg.LowLimitRH(s), cfg.HighLimitRH(s)};
  };
  const QString folder = env.dataFolder;
  // The folder is captured by value so file names follow the data folder chosen here.
  env.fileName = [&cfg, folder](const QString& receiver, TDateTime when) {
    return Folder(cfg.GetLogFilename(2, receiver, when, folder));
  };
  return env;
}

// An existing file is only loaded, and errors are prefixed with its path. A missing file yields
// the default configuration, and its text is written there.
TEngineConfig LoadOrCreate(const QString& path, QString& error) {
  TEngineConfig config;
  if (QFileInfo::exists(path)) {
    if (!config.Load(path, error)) error = QStringLiteral("Engine configuration %1: %2").arg(path, error);
    return config;
  }
  config = TEngineConfig::Default();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);  // first start: leave the documented default for the operator
  if (f.open(QIODevice::WriteOnly)) f.write(TEngineConfig::DefaultConfigText().toUtf8());
  return config;
}

void RunEngine(TEngineOptions options, QString serviceVersion, QString engineVersion,
               std::promise<TStartResult> ready) {
  TRfConfiguration settings;
  int port = 0;
  QString listen;
  TEngineEnvironment env = Environment(options, settings, port, listen);
  TStartResult result;
  // Every early return sets the promise first, because Start blocks on it.
  const TEngineConfig config = LoadOrCreate(env.configPath, result.error);
  if (!result.error.isEmpty()) {
    ready.set_value(result);
    return;
  }
  TEngineCore core(env, config);
  core.SetServiceVersion(serviceVersion);
  core.SetEngineVersion(engineVersion);
  auto now = [&] { return env.now ? env.now() : Now(); };
  QDir().mkpath(env.dataFolder);
  core.FillHistory(now());

  TEngineServer server(core);
  server.SetCommandTimeoutMs(options.commandTimeoutMs);
  server.SetIdleTimeoutMs(options.idleTimeoutMs);
  QHostAddress address;
  const QString host = listen.trimmed().isEmpty() ? TSondelLoggerEngine::kDefaultListenAddress : listen.trimmed();
  // setAddress accepts only numeric addresses, so the name "localhost" is mapped to loopback by
  // hand.
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
    address = QHostAddress(QHostAddress::LocalHost);
  else if (!address.setAddress(host)) {
    result.error = QStringLiteral("Cannot listen: \"%1\" (setting %2) is not an IP address")
                       .arg(listen, TSondelLoggerEngine::kListenKey);
    ready.set_value(result);
    return;
  }
  if (port < 0 || port > 65535 || !server.Listen(address, quint16(port), result.error)) {
    if (result.error.isEmpty()) result.error = QStringLiteral("bad port %1").arg(port);
    // An out-of-range port gives, for example, "Cannot listen on port 70000: bad port 70000".
    result.error = QStringLiteral("Cannot listen on port %1: %2").arg(port).arg(result.error);
    ready.set_value(result);
    return;
  }
  // Scans fall on whole multiples of the scan interval.
  const double step = double(core.Config().scanSeconds) / 86400.0;
  // With scanSeconds 60 the step is 1/1440 day. A start at 10:00:30 puts the first scan at
  // 10:01:00.
  double next = (std::floor(now() / step) + 1) * step;
  QTimer tick;
  // The timer polls at half the scan interval, capped at one second: 500 ms for 1-second scans and
  // 1000 ms otherwise.
  tick.setInterval(qMin(1000, core.Config().scanSeconds * 500));
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double t = now();
    // The tolerance stops floating-point error from delaying a scan that is due by one tick.
    if (t + 1e-9 < next) return;
    core.ScanAll(t);
    const double stepNow = double(core.Config().scanSeconds) / 86400.0;  // TX reload may change it
    // The next slot is taken from the actual scan time, so slots missed during a slow scan are
    // skipped rather than caught up.
    next = (std::floor(t / stepNow) + 1) * stepNow;
  });
  tick.start();
  result.ok = true;
  result.port = server.Port();
  result.address = server.Address().toString();
  ready.set_value(result);
  QEventLoop loop;
  // Runs until Stop calls quit on this thread. The timer, server, core and settings are then
  // destroyed here in reverse order.
  loop.exec();
}
}  // namespace

TSondelLoggerEngine::TSondelLoggerEngine() = default;
TSondelLoggerEngine::~TSondelLoggerEngine() { Stop(); }

bool TSondelLoggerEngine::Start(QString& error) {
  if (fThread) {
    error = QStringLiteral("The engine is already running");
    return false;
  }
  auto ready = std::make_shared<std::promise<TStartResult>>();
  std::future<TStartResult> done = ready->get_future();
  // The promise is move-only, so it travels in a shared pointer to keep the lambda copyable.
  // Options and versions are copied, so later setters do not affect a running engine.
  fThread.reset(QThread::create([options = fOptions, sv = fServiceVersion, ev = fEngineVersion, ready] {
    RunEngine(options, sv, ev, std::move(*ready));
  }));
  fThread->start();
  const TStartResult r = done.get();
  if (!r.ok) {
    // The thread has already returned after reporting failure, so waiting is brief. Resetting lets
    // Start be called again.
    fThread->wait();
    fThread.reset();
    error = r.error;
    return false;
  }
  fPort = r.port;
  fAddress = r.address;
  return true;
}

// Calling this twice is harmless, and the destructor relies on that.
void TSondelLoggerEngine::Stop() {
  if (!fThread) return;
  fThread->quit();
  fThread->wait();
  fThread.reset();
  fPort = 0;
  fAddress.clear();
}

/*
 * Writes a systemd unit file for the data-log service and registers it. When systemd runs and the
 * unit folder is not overridden, it then runs daemon-reload and enable; uninstalling disables,
 * removes and reloads in the reverse order. InstallService builds the unit text from three parts.
 * StoreEnvironment copies the caller's settings-store variables into Environment= lines.
 * InstalledSandbox decides the user and the writable folders. SystemdUnitText assembles the
 * [Unit], [Service] and [Install] sections. Both entry points report their outcome as a
 * TServiceInstallResult whose message is meant for the operator.
 */
#include "service_host/systemdunit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <pwd.h>

#include "common/sondelsettings.h"
#include "platform/apppath.h"
#include "platform/storefolder.h"
#include "service_host/sondeldatalogmain.h"

namespace {
// The unit is named after the service, e.g. RFDataLogService.service, and install, uninstall and
// systemctl enable/disable all use this one name.
QString UnitFileName() { return QString::fromLatin1(TRFDataLogService::kServiceName) + QStringLiteral(".service"); }

// Any non-empty SONDEL_SYSTEMD_UNIT_DIR both redirects the unit file and suppresses every
// systemctl call in install and uninstall.
bool Overridden() { return !qEnvironmentVariableIsEmpty("SONDEL_SYSTEMD_UNIT_DIR"); }

// The folder is present while systemd manages the machine; without it install writes the unit but
// does not enable it, and uninstall skips systemctl.
bool SystemdRunning() { return QFileInfo(QStringLiteral("/run/systemd/system")).isDir(); }

// Runs systemctl with stdout and stderr merged so that output carries the error text; the result
// is true only for a normal exit with code 0. A process that cannot start or runs over 30 s
// returns false with Qt's error string in place of output.
bool Systemctl(const QStringList& args, QString& output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("systemctl"), args);
  if (!p.waitForFinished(30000)) {
    output = p.errorString();
    return false;
  }
  output = QString::fromLocal8Bit(p.readAll()).trimmed();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Values in a unit file: quote paths holding blanks, escape what systemd expands.
QString UnitQuote(QString s) {
  // Backslashes are doubled first so that the backslash added before an inner quote below is not
  // doubled again; % becomes %% so systemd does not expand specifiers, e.g. /opt/a%b becomes
  // /opt/a%%b.
  s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("%%"));
  // Only values with a blank or a double quote are wrapped, e.g. /opt/my app becomes "/opt/my
  // app"; a value without either is written bare.
  if (s.contains(QLatin1Char(' ')) || s.contains(QLatin1Char('"')))
    s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
  return s;
}
// An Environment= assignment: always quoted, so blanks and quotes survive.
QString UnitAssignment(const QString& assignment) {
  // Escaping order matters as in UnitQuote: backslash first, then quote and %, so each added
  // escape keeps a single backslash. Example: SONDEL_APP_DIR=/opt/s d becomes
  // Environment="SONDEL_APP_DIR=/opt/s d".
  QString s = assignment;
  s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
      .replace(QLatin1Char('"'), QStringLiteral("\\\""))
      .replace(QLatin1Char('%'), QStringLiteral("%%"));
  return QStringLiteral("Environment=\"%1\"\n").arg(s);
}
}  // namespace

// Yields up to three NAME=value pairs, one for each store variable set in the installing process.
// Each path is made absolute, because a relative one would otherwise be resolved against the
// service's own working folder.
QStringList StoreEnvironment() {
  QStringList env;
  const QString store = qEnvironmentVariable("SONDEL_REGISTRY_DIR");
  // The comparison uses the cleaned path, so a trailing slash on the machine store folder still
  // counts as that folder and is left out.
  if (!store.isEmpty() && QDir::cleanPath(store) != QString::fromLatin1(kMachineStoreFolder))
    env << QStringLiteral("SONDEL_REGISTRY_DIR=") + QFileInfo(store).absoluteFilePath();
  const QString key = qEnvironmentVariable("SONDEL_STORE_KEY_FILE");
  if (!key.isEmpty()) env << QStringLiteral("SONDEL_STORE_KEY_FILE=") + QFileInfo(key).absoluteFilePath();
  // The program folder holds sondel.ini, which chooses between registry and INI file.
  const QString app = qEnvironmentVariable("SONDEL_APP_DIR");
  if (!app.isEmpty()) env << QStringLiteral("SONDEL_APP_DIR=") + QFileInfo(app).absoluteFilePath();
  return env;
}

// The override is used exactly as given, not made absolute.
QString SystemdUnitFolder() {
  return Overridden() ? qEnvironmentVariable("SONDEL_SYSTEMD_UNIT_DIR") : QStringLiteral("/etc/systemd/system");
}

// The environment lines, the optional User/Group block and the sandbox block are gathered into one
// string. That string goes into the [Service] section between ExecStart and Restart. With default
// arguments all three are empty, giving a plain unit.
QString SystemdUnitText(const QString& programPath, const QStringList& environment, const TUnitSandbox& sandbox) {
  QString service;
  for (const QString& a : environment) service += UnitAssignment(a);
  if (!sandbox.user.isEmpty()) {
    // The service's files are shared with the members of its group: new files
    // stay group-writable.
    service += QStringLiteral("User=%1\nGroup=%1\nUMask=0002\n").arg(sandbox.user);
  }
  // The file-system sandbox and the whole hardening list are added only when at least one writable
  // path is given; a user without paths runs with no further restriction.
  if (!sandbox.writablePaths.isEmpty()) {
    QStringList paths;
    // Becomes true when any path lies under /home, /root or /run/user. A slash is appended first,
    // so /home itself matches "/home/" while /homes does not.
    bool inHomes = false;
    // "-": a folder that does not exist (yet) does not stop the service.
    for (const QString& p : sandbox.writablePaths) {
      // The dash is prefixed before quoting, so a path with a blank becomes one quoted item such
      // as "-/srv/my data".
      paths << UnitQuote(QLatin1Char('-') + p);
      for (const char* home : {"/home/", "/root/", "/run/user/"})
        if ((p + QLatin1Char('/')).startsWith(QLatin1String(home))) inHomes = true;
    }
    // ProtectSystem=strict makes the file system read-only for the service. ReadWritePaths lists
    // the exceptions separated by blanks, which is why paths with blanks are quoted.
    service += QStringLiteral("ProtectSystem=strict\nReadWritePaths=%1\n").arg(paths.join(QLatin1Char(' ')));
    // Home folders stay hidden unless a data, log or archive folder lies there.
    service += inHomes ? QStringLiteral("ProtectHome=read-only\n") : QStringLiteral("ProtectHome=yes\n");
    // What the service needs: its folders, TCP (clients, mail, web alarm
    // calls) and local sockets, ordinary system calls. A call outside the
    // list fails with EPERM instead of killing the service.
    service += QStringLiteral(
        "NoNewPrivileges=yes\n"
        "PrivateTmp=yes\n"
        "PrivateDevices=yes\n"
        "PrivateMounts=yes\n"
        "PrivateUsers=yes\n"
        "ProtectKernelTunables=yes\n"
        "ProtectKernelModules=yes\n"
        "ProtectKernelLogs=yes\n"
        "ProtectControlGroups=yes\n"
        "ProtectClock=yes\n"
        "ProtectHostname=yes\n"
        "ProtectProc=invisible\n"
        "ProcSubset=pid\n"
        "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6\n"
        "RestrictNamespaces=yes\n"
        "RestrictRealtime=yes\n"
        "RestrictSUIDSGID=yes\n"
        "LockPersonality=yes\n"
        "MemoryDenyWriteExecute=yes\n"
        "RemoveIPC=yes\n"
        "CapabilityBoundingSet=\n"
        "AmbientCapabilities=\n"
        "DevicePolicy=closed\n"
        "SystemCallArchitectures=native\n"
        "SystemCallFilter=@system-service\n"
        "SystemCallFilter=~@privileged @resources\n"
        "SystemCallErrorNumber=EPERM\n");
  }
  // The three-argument arg fills all markers in one pass, so a % inside the program path or the
  // environment text is not taken for a marker.
  return QStringLiteral(
             "[Unit]\n"
             "Description=%1\n"
             "After=network.target\n"
             "\n"
             "[Service]\n"
             "Type=simple\n"
             "ExecStart=%2\n"
             "%3"
             "Restart=on-failure\n"
             "KillSignal=SIGTERM\n"
             "\n"
             "[Install]\n"
             "WantedBy=multi-user.target\n")
      .arg(QString::fromLatin1(TRFDataLogService::kDisplayName), UnitQuote(programPath), service);
}

// Returns an empty sandbox, and so an unconfined unit, when InstallPrefixFor finds nothing for the
// program's folder. Otherwise /var/lib/sondel is always added, so the sandbox block is always
// written.
TUnitSandbox InstalledSandbox(const QString& programPath) {
  TUnitSandbox s;
  if (InstallPrefixFor(QFileInfo(programPath).absolutePath()).isEmpty()) return s;
  // The user is set only when that system account exists; without it the service keeps the default
  // user but still runs inside the sandbox.
  if (::getpwnam(kServiceUser)) s.user = QString::fromLatin1(kServiceUser);
  s.writablePaths << QStringLiteral("/var/lib/sondel");
  const QString store = qEnvironmentVariable("SONDEL_REGISTRY_DIR");
  // Made absolute the same way as in StoreEnvironment, so the sandbox opens exactly the folder
  // that the Environment= line points at.
  if (!store.isEmpty()) s.writablePaths << QFileInfo(store).absoluteFilePath();
  // Data, log and archive folders outside the state folder stay writable.
  if (gSondelSettings) {
    // The archive folder too: the service moves files there and tests it (ARCH_TEST).
    for (const QString& p :
         {gSondelSettings->DocsPath(), gSondelSettings->LogsPath(), gSondelSettings->ArchivePath()}) {
      // Only cleaned absolute paths outside the state folder and not already listed are added;
      // relative or empty settings are skipped. The test excludes the folder itself and anything
      // below it with a slash, so /var/lib/sondel-old is still added.
      const QString clean = QDir::cleanPath(p);
      if (!clean.isEmpty() && clean.startsWith(QLatin1Char('/')) &&
          !clean.startsWith(QLatin1String("/var/lib/sondel/")) && clean != QLatin1String("/var/lib/sondel") &&
          !s.writablePaths.contains(clean))
        s.writablePaths << clean;
    }
  }
  return s;
}

// Creates the unit folder, writes the unit, then registers it in one of three ways. An overridden
// folder gets nothing more. A machine without systemd gets a hint to start the program by hand.
// Otherwise the unit goes through daemon-reload followed by enable.
TServiceInstallResult InstallService(const QString& programPath) {
  TServiceInstallResult r;
  const QString folder = SystemdUnitFolder();
  const QString path = QDir(folder).filePath(UnitFileName());
  if (!QDir().mkpath(folder)) {
    r.message = QStringLiteral("Cannot create %1").arg(folder);
    return r;
  }
  QSaveFile f(path);
  // The chain stops at the first failure; an uncommitted QSaveFile discards its temporary file, so
  // a failed write leaves any earlier unit in place.
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(SystemdUnitText(programPath, StoreEnvironment(), InstalledSandbox(programPath)).toUtf8()) < 0 ||
      !f.commit()) {
    r.message = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
    return r;
  }
  // Writing the file is what counts as success here; only a failing systemctl call below resets
  // ok.
  r.ok = true;
  if (Overridden()) {
    r.message =
        QStringLiteral("Service %1 unit written to %2").arg(QString::fromLatin1(TRFDataLogService::kServiceName), path);
  } else if (!SystemdRunning()) {
    r.message = QStringLiteral(
                    "Unit written to %1, but systemd is not running on this machine: "
                    "the service was not enabled. Start %2 by hand.")
                    .arg(path, programPath);
  } else {
    QString out;
    // daemon-reload runs first so systemd reads the new or changed file before enable. The second
    // call runs only if the first succeeded, so out holds the text of whichever call failed.
    // enable only links the unit for boot; nothing here starts the service.
    if (!Systemctl({QStringLiteral("daemon-reload")}, out) ||
        !Systemctl({QStringLiteral("enable"), UnitFileName()}, out)) {
      r.ok = false;
      r.message = QStringLiteral("Unit written to %1, but enabling it failed: %2").arg(path, out);
    } else {
      r.message =
          QStringLiteral("Service %1 installed and enabled").arg(QString::fromLatin1(TRFDataLogService::kServiceName));
    }
  }
  return r;
}

TServiceInstallResult UninstallService() {
  TServiceInstallResult r;
  const QString path = QDir(SystemdUnitFolder()).filePath(UnitFileName());
  QString out;
  // Disabling runs while the unit file is still present, and its result is ignored, so a unit that
  // was never enabled does not stop removal.
  if (!Overridden() && SystemdRunning()) Systemctl({QStringLiteral("disable"), UnitFileName()}, out);
  // A missing file counts as success, so uninstalling twice is harmless.
  if (!QFileInfo::exists(path)) {
    r.ok = true;
    r.message = QStringLiteral("Service %1 is not installed: nothing to remove")
                    .arg(QString::fromLatin1(TRFDataLogService::kServiceName));
    return r;
  }
  if (!QFile::remove(path)) {
    r.message = QStringLiteral("Cannot remove %1").arg(path);
    return r;
  }
  // The reload makes systemd drop the deleted unit; its result is ignored as well.
  if (!Overridden() && SystemdRunning()) Systemctl({QStringLiteral("daemon-reload")}, out);
  r.ok = true;
  r.message = QStringLiteral("Service %1 removed").arg(QString::fromLatin1(TRFDataLogService::kServiceName));
  // The note is added only for the standard folder without systemd, the one case where neither
  // systemctl call ran.
  if (!Overridden() && !SystemdRunning()) r.message += QStringLiteral(" (systemd is not running on this machine)");
  return r;
}

#pragma once
// Registration of the service with the system's service manager (systemd):
// a unit file, enabled when systemd runs. The unit folder can be moved with
// SONDEL_SYSTEMD_UNIT_DIR (then systemctl is never called).
#include <QString>
#include <QStringList>

struct TServiceInstallResult {
  bool ok = false;
  QString message;  // what happened, for the operator
};

QString SystemdUnitFolder();
// Where this process finds its settings, when that is not the default: the
// service must use the same store.
QStringList StoreEnvironment();

// The system user an installed service runs as; its group shares the store.
inline constexpr char kServiceUser[] = "sondel";

// What the unit confines the service to: in an installed layout it runs as
// the system user with a read-only system and writable state folders.
struct TUnitSandbox {
  QString user;               // empty: the service manager's default (root)
  QStringList writablePaths;  // empty: no file-system sandbox
};

// environment: "NAME=value" settings the service must run with.
QString SystemdUnitText(const QString& programPath, const QStringList& environment = {},
                        const TUnitSandbox& sandbox = {});
// The sandbox for a program at programPath: none in a build folder.
TUnitSandbox InstalledSandbox(const QString& programPath);
TServiceInstallResult InstallService(const QString& programPath);
TServiceInstallResult UninstallService();

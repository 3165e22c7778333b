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
// environment: "NAME=value" settings the service must run with.
QString SystemdUnitText(const QString& programPath, const QStringList& environment = {});
// Where this process finds its settings, when that is not the default: the
// service must use the same store.
QStringList StoreEnvironment();
TServiceInstallResult InstallService(const QString& programPath);
TServiceInstallResult UninstallService();

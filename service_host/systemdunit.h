#pragma once
// Registration of the service with the system's service manager (systemd):
// a unit file, enabled when systemd runs. The unit folder can be moved with
// SONDEL_SYSTEMD_UNIT_DIR (then systemctl is never called).
#include <QString>

struct TServiceInstallResult {
  bool ok = false;
  QString message;  // what happened, for the operator
};

QString SystemdUnitFolder();
QString SystemdUnitText(const QString& programPath);
TServiceInstallResult InstallService(const QString& programPath);
TServiceInstallResult UninstallService();

/*
 * Builds TWebSettings from the machine store, falling back to defaults for missing or empty paths
 * and out-of-range limits.
 */
#include "tools/web/websettings.h"

#include <QDir>

#include "common/sondelsettings.h"
#include "platform/storefolder.h"

namespace {
// An out-of-range value falls back to the default instead of being clamped: WebMaxConnections 5000
// gives 32, not 1000.
int Bounded(const QString& key, int def, int min, int max) {
  const int v = gSondelSettings->GetIntegerValue(key, def);
  return v >= min && v <= max ? v : def;
}
}  // namespace

QString TWebSettings::DefaultUsersFile() { return QDir(MachineStoreFolder()).filePath(QStringLiteral("web-users")); }

TWebSettings TWebSettings::Read() {
  TWebSettings s;
  s.usersFile = gSondelSettings->GetStringValue(kUsersFileKey, DefaultUsersFile());
  // A key set to an empty string also gets the default users file.
  if (s.usersFile.isEmpty()) s.usersFile = DefaultUsersFile();
  s.certificate = gSondelSettings->GetStringValue(kCertificateKey, {});
  s.privateKey = gSondelSettings->GetStringValue(kPrivateKeyKey, {});
  s.database = gSondelSettings->GetStringValue(kDatabaseKey, {});
  s.maxSessions = Bounded(kMaxSessionsKey, s.maxSessions, 1, 10000);
  s.maxConnections = Bounded(kMaxConnectionsKey, s.maxConnections, 1, 1000);
  // The idle lifetime is between one hour and thirty days.
  s.sessionHours = Bounded(kSessionHoursKey, s.sessionHours, 1, 24 * 30);
  s.refreshSeconds = Bounded(kRefreshSecondsKey, s.refreshSeconds, 1, 60);
  s.workThreads = Bounded(kWorkThreadsKey, s.workThreads, 1, 64);
  s.maxWorkRequests = Bounded(kMaxWorkRequestsKey, s.maxWorkRequests, 1, 1000);
  return s;
}

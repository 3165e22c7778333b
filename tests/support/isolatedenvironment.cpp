/*
 * Builds a temporary folder tree, points the program's folder variables and HOME and the XDG
 * folders at it, and undoes it all on destruction. Set records each variable's earlier value
 * before changing it, and the destructor closes the settings scope first, then replays the saved
 * values.
 */
#include "tests/support/isolatedenvironment.h"

#include <QDir>

#include "common/sondelsettings.h"

TIsolatedEnvironment::TIsolatedEnvironment(TSettings settings) {
  QDir root(fRoot.path());
  for (const char* folder : {"registry", "app", "home/.config"}) root.mkpath(QString::fromLatin1(folder));
  Set("SONDEL_REGISTRY_DIR", RegistryDir().toLocal8Bit());
  Set("SONDEL_APP_DIR", AppDir().toLocal8Bit());
  Set("SONDEL_STORE_KEY_FILE", QByteArray());
  Set("HOME", HomeDir().toLocal8Bit());
  Set("XDG_CONFIG_HOME", Path(QStringLiteral("home/.config")).toLocal8Bit());
  Set("XDG_DATA_HOME", Path(QStringLiteral("home/.local/share")).toLocal8Bit());
  Set("XDG_CACHE_HOME", Path(QStringLiteral("home/.cache")).toLocal8Bit());
  Set("XDG_DOCUMENTS_DIR", QByteArray());
  if (settings == kOpenSettings) OpenSettings();
}

TIsolatedEnvironment::~TIsolatedEnvironment() {
  CloseSettings();
  // Restores newest first, so a variable set twice ends with its value from before the first Set.
  for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
    if (it->second.isNull())
      qunsetenv(it->first.constData());
    else
      qputenv(it->first.constData(), it->second);
  }
}

void TIsolatedEnvironment::Set(const char* name, const QByteArray& value) {
  fSaved.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
  if (value.isNull())
    qunsetenv(name);
  else
    qputenv(name, value);
}

TRfConfiguration& TIsolatedEnvironment::OpenSettings() {
  // A second call reuses the scope already open.
  if (!fScope) fScope = std::make_unique<TSondelSettingsScope>();
  return *gSondelSettings;
}

void TIsolatedEnvironment::CloseSettings() { fScope.reset(); }

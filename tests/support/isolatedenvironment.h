#pragma once
// One test's own world: a temporary folder holding the registry, the program
// folder and a home with its XDG folders, the environment pointed at them (and
// restored afterwards), and the settings store opened on them.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

#include "common/sondelsettings.h"

class TIsolatedEnvironment {
 public:
  // Deferred: the test lays out its files first, then calls OpenSettings().
  enum TSettings { kOpenSettings, kDeferSettings };

  explicit TIsolatedEnvironment(TSettings settings = kOpenSettings);
  ~TIsolatedEnvironment();
  TIsolatedEnvironment(const TIsolatedEnvironment&) = delete;
  TIsolatedEnvironment& operator=(const TIsolatedEnvironment&) = delete;

  bool IsValid() const { return fRoot.isValid(); }
  QString Root() const { return fRoot.path(); }
  QString Path(const QString& name) const { return fRoot.filePath(name); }
  QString RegistryDir() const { return Path(QStringLiteral("registry")); }
  QString AppDir() const { return Path(QStringLiteral("app")); }
  QString HomeDir() const { return Path(QStringLiteral("home")); }

  // Sets (a null value: removes) an environment variable until the end of the test.
  void Set(const char* name, const QByteArray& value);

  // gSondelSettings on this environment until CloseSettings() or the end.
  TRfConfiguration& OpenSettings();
  void CloseSettings();

  // The environment of a child program: this one, which already names the folders.
  QProcessEnvironment ChildEnvironment() const { return QProcessEnvironment::systemEnvironment(); }

 private:
  QTemporaryDir fRoot;
  std::unique_ptr<TSondelSettingsScope> fScope;
  std::vector<std::pair<QByteArray, QByteArray>> fSaved;
};

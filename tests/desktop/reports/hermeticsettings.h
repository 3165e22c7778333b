#pragma once
// A settings store of its own for one test: registry files and program folder
// in a temporary folder, data path set for the session.

#include <QTemporaryDir>
#include <memory>

#include "common/sondelsettings.h"

class THermeticSettings {
 public:
  THermeticSettings() {
    qputenv("SONDEL_REGISTRY_DIR", fDir.filePath("registry").toLocal8Bit());
    qputenv("SONDEL_APP_DIR", fDir.filePath("app").toLocal8Bit());
    fScope = std::make_unique<TSondelSettingsScope>();
    gSondelSettings->SetSessionDataPath(DataPath());
  }
  QString DataPath() const { return fDir.filePath("data"); }
  QString Path(const QString& name) const { return fDir.filePath(name); }

 private:
  QTemporaryDir fDir;
  std::unique_ptr<TSondelSettingsScope> fScope;
};

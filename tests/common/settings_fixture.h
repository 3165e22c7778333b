#pragma once
// A hermetic settings store: its own registry folder, program folder and
// store key location, and gSondelSettings for the test's lifetime.

#include "common/sondelsettings.h"
#include "platform/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fRoot.isValid());
    QDir(fRoot.path()).mkpath("reg");
    QDir(fRoot.path()).mkpath("app");
    QDir(fRoot.path()).mkpath("home");
    SetEnv("SONDEL_REGISTRY_DIR", fRoot.filePath("reg").toUtf8());
    SetEnv("SONDEL_APP_DIR", fRoot.filePath("app").toUtf8());
    SetEnv("SONDEL_STORE_KEY_FILE", QByteArray());
    SetEnv("HOME", fRoot.filePath("home").toUtf8());
    SetEnv("XDG_CONFIG_HOME", fRoot.filePath("home/.config").toUtf8());
  }
  void TearDown() override {
    fScope.reset();
    for (auto it = fSaved.rbegin(); it != fSaved.rend(); ++it) {
      if (it->second.isNull())
        qunsetenv(it->first.constData());
      else
        qputenv(it->first.constData(), it->second);
    }
  }

  // Creates the store (after the test has laid out its files).
  TRfConfiguration& Store() {
    if (!fScope) fScope = std::make_unique<TSondelSettingsScope>();
    return *gSondelSettings;
  }

  void SetEnv(const QByteArray& name, const QByteArray& value) {
    fSaved.emplace_back(name, qgetenv(name.constData()));
    if (value.isNull())
      qunsetenv(name.constData());
    else
      qputenv(name.constData(), value);
  }

  QString AppFile(const QString& name) const { return fRoot.filePath("app/" + name); }

  void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QByteArray ReadFile(const QString& path) const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  void UseIni(int mode = 2) {
    WriteFile(AppFile("sondel.ini"), "[System]\r\nSettingsMode=" + QByteArray::number(mode) + "\r\n");
  }

  // Raw registry reads, bypassing the store.
  static bool RegString(THive hive, const QString& key, const QString& name, QString& out) {
    TRegistry reg(hive);
    if (!reg.OpenKeyReadOnly(key)) return false;
    bool ok = false;
    out = reg.ReadString(name, &ok);
    return ok;
  }
  static bool RegHasValue(THive hive, const QString& key, const QString& name) {
    TRegistry reg(hive);
    return reg.OpenKeyReadOnly(key) && reg.ValueExists(name);
  }

  static inline const QString kBase = QStringLiteral("\\Software\\Nordvane\\Sondel");

  QTemporaryDir fRoot;
  std::unique_ptr<TSondelSettingsScope> fScope;
  std::vector<std::pair<QByteArray, QByteArray>> fSaved;
};

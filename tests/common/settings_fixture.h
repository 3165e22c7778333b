#pragma once
// The settings store on an isolated environment, with helpers for its files
// and raw registry reads.

#include "tests/support/isolatedenvironment.h"
#include "platform/registry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fEnv.IsValid()); }

  // Creates the store (after the test has laid out its files).
  TRfConfiguration& Store() { return fEnv.OpenSettings(); }

  QString AppFile(const QString& name) const { return fEnv.AppDir() + "/" + name; }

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

  TIsolatedEnvironment fEnv{TIsolatedEnvironment::kDeferSettings};
};

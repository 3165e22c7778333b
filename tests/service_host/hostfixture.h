#pragma once
// Hermetic folders for the service host: registry, program folder, data.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "common/sondelsettings.h"

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the engine component, as sondel-regsvr does.
  void RegisterEngine();
  // A loopback port that was free a moment ago.
  static quint16 FreePort();
  // Settings for an engine on `port` writing under the temporary folder;
  // scans every `scanSeconds`, with `historyDays` of history.
  void ConfigureEngine(quint16 port, int scanSeconds, int historyDays);
  QProcessEnvironment ChildEnvironment() const;
  static QString Bin(const QString& program);

  QTemporaryDir dir;
  std::unique_ptr<TSondelSettingsScope> settings;
  QString Data() const { return dir.path() + "/data"; }
};

#pragma once
// The service host on an isolated environment: registry, program folder, data.
#include <gtest/gtest.h>

#include <QProcess>

#include "isolatedenvironment.h"

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Registers the engine component, as sondel-regsvr does.
  void RegisterEngine();
  // A loopback port that was free a moment ago.
  static quint16 FreePort();
  // Settings for an engine on `port` writing under the temporary folder;
  // scans every `scanSeconds`, with `historyDays` of history.
  void ConfigureEngine(quint16 port, int scanSeconds, int historyDays);
  static QString Bin(const QString& program);

  TIsolatedEnvironment env;
  QString Data() const { return env.Root() + "/data"; }
};

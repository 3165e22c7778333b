#pragma once
// The service host on an isolated environment: registry, program folder, data.
#include <gtest/gtest.h>

#include <QProcess>

#include "tests/support/isolatedenvironment.h"

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Registers the engine component, as sondel-regsvr does.
  void RegisterEngine();
  // Settings for an engine writing under the temporary folder on a port the
  // system picks (EnginePort tells it once it listens); scans every
  // `scanSeconds`, with `historyDays` of history.
  void ConfigureEngine(int scanSeconds, int historyDays);
  // The port the engine started last listens on; 0 before it does.
  quint16 EnginePort() const;
  QString Logs() const { return env.Root() + "/logs"; }
  static QString Bin(const QString& program);

  TIsolatedEnvironment env;
  QString Data() const { return env.Root() + "/data"; }
};

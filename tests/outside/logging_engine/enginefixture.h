#pragma once
// A logging engine core on a temporary data folder and a settable clock.
#include <gtest/gtest.h>

#include <QHash>
#include <QTemporaryDir>
#include <memory>

#include "outside/logging_engine/enginecore.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Replies as lines (CR LF removed).
  QStringList Ask(const QString& command);
  QString Data() const { return dir.path() + "/data"; }
  // Scans read back from a data file with the data model's reader; -1 when a
  // scan failed its checksum or the file could not be read.
  static int ScansInFile(const QString& path, int channels);

  QTemporaryDir dir;
  TDateTime clock = 46369.5 + 10.0 / 1440;  // 12:10 on a fixed day
  QHash<quint32, TTxLimits> limits;
  int alarmInterval = 0;
  std::unique_ptr<TEngineCore> core;
  TEngineConfig config;
  TEngineEnvironment env;
  void MakeCore();
};

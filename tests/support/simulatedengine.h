#pragma once
// The logging engine stand-in on a folder of the test's: its configuration,
// data and logs below `folder`, a free port, and a clock standing at `now`.
#include <QString>

#include "outside/logging_engine/loggingengine.h"

struct TSimulatedEngineSetup {
  QString folder;
  TDateTime now = 0;
  int historyDays = 1;  // a DATA reply of some size
  int idleTimeoutMs = 60000;
};

bool StartSimulatedEngine(TSondelLoggerEngine& engine, const TSimulatedEngineSetup& setup, QString* error = nullptr);

/*
 * Writes a default configuration with the setup's history days to folder/engine.conf, then starts
 * the engine on port 0 with its data and logs below folder and a clock fixed at now; an error
 * names the file that could not be written or carries the engine's message.
 */
#include "tests/support/simulatedengine.h"

#include "outside/logging_engine/engineconfig.h"

bool StartSimulatedEngine(TSondelLoggerEngine& engine, const TSimulatedEngineSetup& setup, QString* error) {
  TEngineConfig cfg = TEngineConfig::Default();
  cfg.historyDays = setup.historyDays;
  const QString config = setup.folder + QStringLiteral("/engine.conf");
  if (!cfg.Save(config)) {
    if (error) *error = QStringLiteral("cannot write %1").arg(config);
    return false;
  }
  TEngineOptions o;
  o.port = 0;
  o.dataFolder = setup.folder + QStringLiteral("/data");
  o.logsFolder = setup.folder + QStringLiteral("/logs");
  o.configPath = config;
  o.idleTimeoutMs = setup.idleTimeoutMs;
  o.now = [now = setup.now] { return now; };
  engine.SetOptions(o);
  QString message;
  if (engine.Start(message)) return true;
  if (error) *error = message;
  return false;
}

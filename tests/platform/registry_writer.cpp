// Test helper: one of several programs writing to the same hive at once.
// Usage: registry_writer WORKER COUNT
#include <cstdio>
#include <cstdlib>

#include <QString>

#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const QString worker = QString::fromLocal8Bit(argv[1]);
  const int count = std::atoi(argv[2]);
  TRegistry own(gHiveRootSystem);
  TRegistry shared(gHiveRootSystem);
  for (int i = 0; i < count; ++i) {
    if (!own.OpenKey("\\Stress\\" + worker, true) || !own.WriteInteger(QString("v%1").arg(i), i)) return 1;
    if (!shared.OpenKey("\\Stress\\Shared", true) || !shared.WriteString(worker + "_" + QString::number(i), worker))
      return 1;
    own.CloseKey();
    shared.CloseKey();
  }
  return 0;
}

// Test helper: another program using the same hives.
// Usage: registry_writer WORKER COUNT          many writes, racing other writers
//        registry_writer set KEY NAME VALUE   one machine value; the reason on stderr when refused
//        registry_writer get KEY NAME         prints one machine value
//        registry_writer register CLSID LIBRARY  one component registration
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QString>

#include "platform/com.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "set") == 0) {
    TRegistry reg(gHiveRootSystem);
    if (reg.OpenKey(QString::fromLocal8Bit(argv[2]), true) &&
        reg.WriteString(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4])))
      return 0;
    std::fprintf(stderr, "refused: %s\n", qPrintable(reg.LastError()));
    return 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "register") == 0) {
    TGUID clsid;
    if (!TGUID::FromString(QString::fromLocal8Bit(argv[2]), clsid)) return 2;
    if (SUCCEEDED(ComRegisterClass(clsid, "c", QString::fromLocal8Bit(argv[3]), "Apartment", "", nullptr, "")))
      return 0;
    return 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "get") == 0) {
    TRegistry reg(gHiveRootSystem);
    bool ok = false;
    const QString value = reg.OpenKeyReadOnly(QString::fromLocal8Bit(argv[2]))
                              ? reg.ReadString(QString::fromLocal8Bit(argv[3]), &ok)
                              : "";
    std::printf("%s\n", qPrintable(value));
    return ok ? 0 : 1;
  }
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

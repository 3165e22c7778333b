// drc: the data-file tool. Output is one JSON object per line.

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "common/sondelsettings.h"
#include "drccommands.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.first() == "-h" || args.first() == "--help") {
    DrcUsage(args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? 2 : 0;
  }
  const QString command = args.takeFirst();
  // Names are resolved against the data folder of the settings, as the
  // desktop program does.
  TSondelSettingsScope settings;
  if (command == "info") return DrcInfo(args, stdout, stderr);
  if (command == "dump") return DrcDump(args, stdout, stderr);
  if (command == "verify") return DrcVerify(args, stdout, stderr);
  if (command == "collect") return DrcCollect(args, stdout, stderr);
  if (command == "write") return DrcWrite(args, stdin, stdout, stderr);
  std::fprintf(stderr, "drc: unknown command \"%s\"\n", command.toLocal8Bit().constData());
  DrcUsage(stderr);
  return 2;
}

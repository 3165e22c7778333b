// drc: the data-file tool. Output is one JSON object per line.

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "desktop/data/readingheap.h"
#include "tools/drc/drccommands.h"

int main(int argc, char** argv) {
  KeepFreedBlocksForReuse();
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (!args.isEmpty() && (args.first() == "-h" || args.first() == "--help")) {
    DrcUsage(stdout);
    return 0;
  }
  if (!args.isEmpty() && args.first() == "--version") {
    AnswerHelpOrVersion(args, QStringLiteral("drc"), {});
    return 0;
  }
  if (args.isEmpty()) return UsageError(QStringLiteral("drc"), QStringLiteral("no command given"));
  const QString command = args.takeFirst();
  // Names are resolved against the data folder of the settings, as the
  // desktop program does.
  TSondelSettingsScope settings;
  if (command == "info") return DrcInfo(args, stdout, stderr);
  if (command == "dump") return DrcDump(args, stdout, stderr);
  if (command == "verify") return DrcVerify(args, stdout, stderr);
  if (command == "collect") return DrcCollect(args, stdout, stderr);
  if (command == "write") return DrcWrite(args, stdin, stdout, stderr);
  return UsageError(QStringLiteral("drc"), QStringLiteral("unknown command \"%1\"").arg(command));
}

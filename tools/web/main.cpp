// sondel-web: the web pages of the site and of the archive.
#include <QCoreApplication>

#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "tools/web/webcommand.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (AnswerHelpOrVersion(args, QStringLiteral("sondel-web"), SondelWebUsage())) return 0;
  TSondelSettingsScope settings;
  return RunSondelWeb(args);
}

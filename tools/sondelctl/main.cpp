// sondelctl: talks the logging service protocol from the shell.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "common/programinfo.h"
#include "common/sondelsettings.h"
#include "tools/sondelctl/sondelctl.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (AnswerHelpOrVersion(app.arguments().mid(1), QStringLiteral("sondelctl"), SondelCtlUsage())) return 0;
  TSondelSettingsScope settings;  // ServiceIP and SystemPort are the defaults
  QTextStream out(stdout), err(stderr);
  const int rc = RunSondelCtl(app.arguments().mid(1), out, err);
  out.flush();
  err.flush();
  return rc;
}

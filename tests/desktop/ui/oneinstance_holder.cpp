// Holds the single-instance guard named on the command line until killed;
// says "ready" once it holds it. Lets the tests leave a guard behind as a
// crashed program would.
#include "desktop/ui/oneinstance.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  TOneInstance guard(QString::fromLocal8Bit(argv[1]));
  if (!guard.Acquire()) return 1;
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}

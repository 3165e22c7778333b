/*
 * Takes the day count from the command line and writes the month's files into a temporary folder,
 * one per receiver and day, keeping their paths in writing order.
 */
#include "bench/support/benchmonth.h"

#include <cstdlib>
#include <cstring>

#include "platform/datetimeformat.h"

TBenchMonth::TBenchMonth(int& argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--days") == 0) {
      fDays = std::atoi(argv[i + 1]);
      // The rest of argv, including its null end, moves two places left. With argc 5 and --days at
      // index 1, three pointers move.
      std::memmove(argv + i, argv + i + 2, sizeof(char*) * size_t(argc - i - 1));
      argc -= 2;
      break;
    }
}

void TBenchMonth::Write(int receivers, const TDayWriter& writeDay) {
  for (int receiver = 1; receiver <= receivers; ++receiver)
    for (int day = 1; day <= fDays; ++day) {
      const TDateTime date = EncodeDate(2008, 1, 1) + (day - 1);
      const QString path =
          fDir.filePath(FormatDateTime("yyyy-mmm-dd", date) + QStringLiteral("_R%1.drc").arg(receiver));
      writeDay(path, date, receiver);
      fFiles << path;
    }
}

void UseOffscreenUnlessSet() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

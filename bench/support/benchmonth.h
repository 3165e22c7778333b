#pragma once
// The month of data files a desktop benchmark loads, in a temporary folder:
// one file per receiver and day from 1 January 2008, named as the logging
// service names them. Its length comes from the command line ("--days N",
// 30 without), taken out before Google Benchmark reads the rest.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "platform/daynumber.h"

class TBenchMonth {
 public:
  // Writes one receiver's day of scans to path; aborts on a write error.
  using TDayWriter = std::function<void(const QString& path, TDateTime date, int receiver)>;

  TBenchMonth(int& argc, char** argv);
  // Receivers 1 to receivers, each day by day.
  void Write(int receivers, const TDayWriter& writeDay);

  int Days() const { return fDays; }
  const QStringList& Files() const { return fFiles; }

 private:
  int fDays = 30;
  QTemporaryDir fDir;
  QStringList fFiles;
};

// The desktop benchmarks draw offscreen unless told otherwise: called before
// the application is made.
void UseOffscreenUnlessSet();

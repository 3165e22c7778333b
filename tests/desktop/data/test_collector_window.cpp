// The walk delivers every scan, up to and including the last one, and a
// window given by times of day ends with the last slot at or before its end.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/datafixtures.h"
#include "tests/support/isolatedenvironment.h"
#include "desktop/data/rfdatacollector.h"
#include "platform/datetimeformat.h"

namespace {

class CollectorWindow : public testing::Test {
 protected:
  TIsolatedEnvironment env;
  QTemporaryDir dir;

  // A scan every minute of 29 Feb from `from` to `to` (minutes of the day),
  // at 17 seconds past the minute.
  QString Day(const QString& name, int from, int to, int dayOffset = 0) {
    QList<TRFScan> scans;
    for (int m = from; m <= to; ++m) scans << Scan(At(0, 0, 17) + dayOffset + m / 1440.0, {Ch(1, 5, 16, 20 + m % 7)});
    const QString path = dir.filePath(name);
    EXPECT_TRUE(PutFile(path, FileBytes(1, scans)));
    return path;
  }
  // First and last slot ("dd hh:nn") and the number of slots.
  static QString Walk(TRfDataCollector& c) {
    if (!c.First()) return QStringLiteral("none");
    const QString first = FormatDateTime("dd hh:nn", c.SlotTime());
    QString last = first;
    int count = 0, gaps = 0;
    do {
      last = FormatDateTime("dd hh:nn", c.SlotTime());
      ++count;
      gaps += c.IsGap();
    } while (c.Next());
    return QStringLiteral("%1..%2 %3 slots %4 gaps").arg(first, last).arg(count).arg(gaps);
  }
};

TEST_F(CollectorWindow, TimesOfDayEndWithTheLastSlotIncluded) {
  const QString day = Day("2008-Feb-29_R1.drc", 0, 1439);
  const struct {
    int startHour, startMinute, endHour, endMinute, interval;
    const char* walk;
  } cases[] = {
      {-1, -1, -1, -1, 1, "29 00:00..29 23:59 1440 slots 0 gaps"},  // every scan, the last one too
      {-1, -1, -1, -1, 5, "29 00:00..29 23:55 288 slots 0 gaps"},
      {8, 0, 8, 30, 1, "29 08:00..29 08:30 31 slots 0 gaps"},
      {8, 0, 9, 30, 1, "29 08:00..29 09:30 91 slots 0 gaps"},
      {8, 0, 9, 0, 1, "29 08:00..29 09:00 61 slots 0 gaps"},  // 00 is the full hour, not "keep"
      {8, 0, 9, 0, 15, "29 08:00..29 09:00 5 slots 0 gaps"},
      {8, 0, 9, 20, 15, "29 08:00..29 09:15 6 slots 0 gaps"},  // the last slot before the end
      {0, 0, 23, 59, 1, "29 00:00..29 23:59 1440 slots 0 gaps"},
      {0, 0, 23, 59, 60, "29 00:00..29 23:00 24 slots 0 gaps"},
      {22, 0, -1, -1, 1, "29 22:00..29 23:59 120 slots 0 gaps"},
      {-1, -1, 0, 10, 1, "29 00:00..29 00:10 11 slots 0 gaps"},
      {23, 59, 23, 59, 1, "29 23:59..29 23:59 1 slots 0 gaps"},
      {-1, 30, 1, -1, 1, "29 00:30..29 01:59 90 slots 0 gaps"},  // a part not given is the scan's
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(QStringLiteral("%1:%2 to %3:%4 every %5")
                     .arg(k.startHour)
                     .arg(k.startMinute)
                     .arg(k.endHour)
                     .arg(k.endMinute)
                     .arg(k.interval)
                     .toStdString());
    TRfDataCollector c;
    c.ReadFile(day);
    c.SetInterval(k.interval);
    c.SetWindowTimes(k.startHour, k.startMinute, k.endHour, k.endMinute);
    EXPECT_EQ(Walk(c), QString::fromLatin1(k.walk));
  }
}

TEST_F(CollectorWindow, TheLastScanOfSeveralDaysIsWalked) {
  TRfDataCollector c;
  c.ReadFiles(QStringList{Day("2008-Feb-29_R1.drc", 600, 1439), Day("2008-Mar-01_R1.drc", 0, 4, 1)});
  EXPECT_EQ(Walk(c), "29 10:00..01 00:04 845 slots 0 gaps");
  // A single scan is one slot, not an empty window.
  TRfDataCollector one;
  one.ReadFile(Day("2008-Feb-29_R2.drc", 61, 61));
  EXPECT_EQ(Walk(one), "29 01:01..29 01:01 1 slots 0 gaps");
  // The fields' own rule stays: 0 keeps the scan's hour or minute, and the
  // end they give is included as well.
  TRfDataCollector kept;
  kept.ReadFile(Day("2008-Feb-29_R3.drc", 0, 1439));
  kept.SetEndHour(9);
  kept.SetEndMinute(0);
  EXPECT_EQ(Walk(kept), "29 00:00..29 09:59 600 slots 0 gaps");
}

}  // namespace

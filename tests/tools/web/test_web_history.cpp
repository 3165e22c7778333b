// The CSV of a transmitter's series: its times in local time as the zone
// gives them minute by minute, also across a change of its offset.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QList>
#include <cstdlib>
#include <ctime>

#include "tools/web/sitehistory.h"

namespace {
// Zones whose offset changes on the hour of UTC, at half past, and by half
// an hour; the spans hold a change each (spring and autumn of 2026).
TEST(SeriesCsv, TimesAreLocalAcrossEveryChangeOfOffset) {
  struct TCase {
    const char* zone;
    qint64 from;  // UTC seconds; two days of minutes from here
  };
  const TCase kCases[] = {{"Europe/Berlin", 1774648800},       {"Europe/Berlin", 1792792800},
                          {"America/St_Johns", 1772928000},    {"America/St_Johns", 1793491200},
                          {"Australia/Lord_Howe", 1775228400}, {"Australia/Lord_Howe", 1790953200}};
  const QByteArray oldZone = qgetenv("TZ");
  for (const TCase& c : kCases) {
    qputenv("TZ", c.zone);
    tzset();
    TTransmitterSeries s;
    s.series.push_back({"temperature", "Temperature (\u00B0C)", {}});
    int changes = 0;
    for (qint64 t = c.from; t < c.from + 2 * 86400; t += 60) {
      s.times.push_back(t);
      s.series[0].values.push_back(4.25);
      if (s.times.size() > 1 &&
          QDateTime::fromSecsSinceEpoch(t).offsetFromUtc() != QDateTime::fromSecsSinceEpoch(t - 60).offsetFromUtc())
        ++changes;
    }
    ASSERT_EQ(changes, 1) << c.zone << " " << c.from;  // the case spans a change
    const QList<QByteArray> lines = SeriesCsv(s).split('\n');
    ASSERT_EQ(lines.size(), qsizetype(s.times.size()) + 2);  // heading, rows, the empty end
    for (size_t m = 0; m < s.times.size(); ++m) {
      const QByteArray expected =
          QDateTime::fromSecsSinceEpoch(s.times[m]).toString("yyyy-MM-dd HH:mm").toUtf8() + ",4.25\r";
      ASSERT_EQ(lines[qsizetype(m) + 1], expected) << c.zone << " at " << s.times[m];
    }
  }
  if (oldZone.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldZone);
  tzset();
}
}  // namespace

// Accumulators, sections and their keys and titles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "desktop/data/samplelist.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/rfdatastatscollector.h"

namespace {

// Builds a zeroed sample with the given name, serial, port and readings, and LEDstate set to 1.
TSondelSample Sample(const char* name, int serial, uint8_t port, double t, double rh = 0) {
  TSondelSample s{};
  s.THData.SetName(name, std::strlen(name));
  s.THData.serialNumber = serial;
  s.THData.Port = port;
  s.THData.LEDstate = 1;
  s.THData.Temperature = t;
  s.THData.relativeHumidity = rh;
  return s;
}

// Temperature part of a title: two leading spaces, the degree sign and the unit letter.
QString Degrees(const char* unit) { return QStringLiteral("  Temperature (\u00B0") + unit + ")"; }

}  // namespace

// FormatValue picks by index: 1 count, 2 high, 3 low, 4 average, 5 standard deviation, 0 nothing.
// For 20, 22 and 24 the mean is 22, and (4 + 0 + 4) / 3 gives 8/3, whose root 1.633 shows as "
// 1.63", padded to five characters.
TEST(Statistics, ThreeValuesGiveThePopulationFigures) {
  TRFDataStats s;
  for (double v : {20.0, 22.0, 24.0}) s.AddValue(v);
  EXPECT_EQ(s.FormatValue(4), "22.00");
  EXPECT_EQ(s.FormatValue(2), "24.00");
  EXPECT_EQ(s.FormatValue(3), "20.00");
  EXPECT_EQ(s.FormatValue(5), " 1.63");
  EXPECT_EQ(s.FormatValue(1), "3");
  EXPECT_EQ(s.FormatValue(0), "");
  // Population deviation, dividing by the count; dividing by count - 1 would give 2.
  EXPECT_NEAR(double(s.StdDev()), std::sqrt(8.0 / 3.0), 1e-12);
}

TEST(Statistics, EdgeValues) {
  // An empty accumulator reports zero average and deviation. High and Low start at the opposite
  // extremes, so the first value replaces both.
  TRFDataStats empty;
  EXPECT_EQ(empty.Average(), 0);
  EXPECT_EQ(empty.StdDev(), 0);
  EXPECT_EQ(empty.High, -2147483647.0L);
  EXPECT_EQ(empty.Low, 2147483647.0L);

  TRFDataStats one;
  one.AddValue(-3.1);
  EXPECT_EQ(one.FormatValue(5), " 0.00");
  EXPECT_EQ(one.FormatValue(2), "-3.10");
  EXPECT_EQ(one.FormatValue(3), "-3.10");

  // Many equal values: rounding must not give a negative variance.
  TRFDataStats same;
  // With 100000 equal values, sum of squares over count minus the squared mean can round a little
  // below zero; the deviation must still read " 0.00".
  for (int i = 0; i < 100000; ++i) same.AddValue(21.37);
  EXPECT_EQ(same.FormatValue(5), " 0.00");
  EXPECT_EQ(same.FormatValue(4), "21.37");
}

TEST(Statistics, SectionDaysAndMonthTotal) {
  TRfDataSection section;
  EXPECT_EQ(section.Title, "Not assigned");
  // Day 0 is the month total. A day outside 1..31 (0, 40 or -1) reaches only the month, so Day(0)
  // counts 4 while Day(5) counts 1.
  section.AddValue(5, 20);
  section.AddValue(0, 30);   // month only
  section.AddValue(40, 40);  // month only
  section.AddValue(-1, 50);  // month only
  EXPECT_EQ(section.Day(5)->Count, 1);
  EXPECT_EQ(section.Day(0)->Count, 4);
  for (int d = 1; d <= 31; ++d) {
    if (d != 5) {
      EXPECT_EQ(section.Day(d)->Count, 0) << d;
    }
  }
  // Day indexes run 0..31; 32 is out of range and returns null.
  EXPECT_EQ(section.Day(32), nullptr);
}

// A section gathers values before they reach its accumulators: whatever
// the runs of days and wherever the figures are read, every sum must be
// the one of adding each value in turn, to the last bit.
TEST(Statistics, SectionSumsEqualAddingEachValueInTurn) {
  struct TCase {
    const char* name;
    std::vector<int> days;  // day of each value, in order
    size_t readAt;          // figures read after this many values, too
  };
  // run gives n copies of one day; join concatenates runs in order.
  auto run = [](int day, size_t n) { return std::vector<int>(n, day); };
  auto join = [](std::vector<std::vector<int>> parts) {
    std::vector<int> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const TCase cases[] = {
      {"one day, many runs of the gathering", run(3, 1000), 0},
      {"days change mid-run", join({run(1, 10), run(2, 70), run(1, 5), run(31, 200)}), 0},
      {"read part way, then more of the same day", run(7, 300), 130},
      {"month-only days between", join({run(4, 65), run(0, 3), run(40, 2), run(4, 64)}), 66},
  };
  for (const TCase& c : cases) {
    TRfDataSection section;
    std::array<TRFDataStats, TRfDataSection::kDays> expected{};
    for (size_t i = 0; i < c.days.size(); ++i) {
      // Values are 20 plus ((i × 37) mod 101) / 7, e.g. i = 1 gives 20 + 37/7, about 25.2857.
      // Fractions like these make long double sums depend on addition order, so a bitwise match
      // proves each value was added in turn.
      const long double x = 20.0L + (long double)((i * 37) % 101) / 7.0L;
      section.AddValue(c.days[i], x);
      // The reference mirrors the section: days 1..31 go to their own accumulator and every value
      // goes to the month.
      if (c.days[i] >= 1 && c.days[i] <= 31) expected[size_t(c.days[i])].AddValue(x);
      expected[0].AddValue(x);
      // Reading Day(0) part way through must already count every value added so far, and the
      // values after the read must still add on correctly.
      if (i + 1 == c.readAt) {
        EXPECT_EQ(section.Day(0)->Count, qint32(c.readAt)) << c.name;
      }
    }
    for (int d = 0; d < TRfDataSection::kDays; ++d) {
      const TRFDataStats& got = *section.Day(d);
      const TRFDataStats& want = expected[size_t(d)];
      EXPECT_EQ(got.Count, want.Count) << c.name << " day " << d;
      // Where long double is the 80-bit x87 format, its ten value bytes are compared and the
      // padding after them is not, so equal sums must match bit for bit.
      EXPECT_EQ(0, std::memcmp(&got.Sum, &want.Sum, 10)) << c.name << " day " << d;
      EXPECT_EQ(0, std::memcmp(&got.SumOfSquares, &want.SumOfSquares, 10)) << c.name << " day " << d;
      EXPECT_EQ(got.High, want.High) << c.name << " day " << d;
      EXPECT_EQ(got.Low, want.Low) << c.name << " day " << d;
    }
  }
}

// Port 40 yields two sections per transmitter, R for temperature and Z for humidity; 48 yields B
// and 16 yields R; 64 adds nothing. A blank name keys by serial, and names join
// case-insensitively.
TEST(StatisticsCollector, KeysTitlesAndOrder) {
  TRfDataStatsCollector c;
  c.Metric = true;
  c.AddSample(3, "R1", Sample("Cold Room", 11, 40, 4.0, 55.0));
  c.AddSample(3, "R1", Sample("Fridge", 12, 48, -20.0));
  c.AddSample(3, "R1", Sample("Fridge", 13, 16, 5.0));
  c.AddSample(4, "R2", Sample("Fridge", 14, 16, 6.0));  // same name and letter: same section
  c.AddSample(4, "R1", Sample("", 1234, 16, 7.0));
  c.AddSample(4, "R1", Sample("freezerR", 15, 64, 1.0));  // pressure: ignored
  c.AddSample(4, "R1", Sample("freezer", 16, 16, -1.0));
  c.AddSample(5, "R1", Sample("Freezer", 17, 16, -2.0));  // differs only in case: same section

  struct Expect {
    const char* key;
    QString title;
    int count;
  };
  // Sections come out sorted by key without regard to case, so "freezerR" comes before "FridgeB".
  // A key keeps the spelling of its first sample, while the title follows the last: S/N 17 for the
  // freezer, S/N 14 on R2 for the fridge.
  const Expect expected[] = {
      {"1234R", QStringLiteral(" (S/N:1234), Temperature Sensor (Red) on receiver ID: R1") + Degrees("C"), 1},
      {"Cold RoomR",
       QStringLiteral("Cold Room (S/N:11), Temperature/Humidity Sensor on receiver ID: R1") + Degrees("C"), 1},
      {"Cold RoomZ",
       QStringLiteral("Cold Room (S/N:11), Temperature/Humidity Sensor on receiver ID: R1  Humidity (% RH)"), 1},
      {"freezerR", QStringLiteral("Freezer (S/N:17), Temperature Sensor (Red) on receiver ID: R1") + Degrees("C"), 2},
      {"FridgeB", QStringLiteral("Fridge (S/N:12), Temperature Sensor (Blue) on receiver ID: R1") + Degrees("C"), 1},
      {"FridgeR", QStringLiteral("Fridge (S/N:14), Temperature Sensor (Red) on receiver ID: R2") + Degrees("C"), 2},
  };
  ASSERT_EQ(c.SectionCount(), int(std::size(expected)));
  for (int i = 0; i < c.SectionCount(); ++i) {
    EXPECT_EQ(c.SectionKey(i), expected[i].key) << i;
    EXPECT_EQ(c.SectionTitle(i), expected[i].title) << i;
    EXPECT_EQ(c.StatsFor(i, 0)->Count, expected[i].count) << i;
  }
  // Section 2 is the humidity section "Cold RoomZ"; its day 3 holds the 55.0 reading.
  EXPECT_EQ(c.StatsFor(2, 3)->FormatValue(4), "55.00");  // humidity value
  // An index one past the last section gives an empty title and null stats, and day 32 gives null
  // for any section.
  EXPECT_EQ(c.SectionTitle(c.SectionCount()), QString());
  EXPECT_EQ(c.StatsFor(c.SectionCount(), 0), nullptr);
  EXPECT_EQ(c.StatsFor(0, 32), nullptr);
}

TEST(StatisticsCollector, FahrenheitWhenNotMetric) {
  TRfDataStatsCollector c;
  c.Metric = false;
  c.AddSample(1, "R1", Sample("Lab", 5, 40, 20.0, 50.0));
  c.AddSample(1, "R1", Sample("Lab", 5, 40, 30.0, 60.0));
  ASSERT_EQ(c.SectionCount(), 2);
  EXPECT_TRUE(c.SectionTitle(0).endsWith(Degrees("F")));
  // 20 °C × 9/5 + 32 = 68 °F, and 30 °C gives 86 °F. Humidity 50 and 60 average to 55.
  EXPECT_EQ(c.StatsFor(0, 1)->FormatValue(3), "68.00");
  EXPECT_EQ(c.StatsFor(0, 1)->FormatValue(2), "86.00");
  EXPECT_EQ(c.StatsFor(1, 1)->FormatValue(4), "55.00");  // humidity is not converted
}

TEST(StatisticsCollector, SharedSectionTitleFollowsTheLastSample) {
  TRfDataStatsCollector c;
  c.Metric = true;
  // Serials 13 and 14 under one name and letter share a single section. The title takes the
  // serial, receiver and spelling of the last sample, and all six values count.
  for (int serial : {13, 14, 13, 13}) c.AddSample(1, "R1", Sample("Fridge", serial, 16, 5.0));
  c.AddSample(1, "R2", Sample("Fridge", 13, 16, 5.0));  // same transmitter, other receiver
  c.AddSample(1, "R2", Sample("fridge", 13, 16, 5.0));  // renamed in case only
  ASSERT_EQ(c.SectionCount(), 1);
  EXPECT_EQ(c.SectionTitle(0),
            QStringLiteral("fridge (S/N:13), Temperature Sensor (Red) on receiver ID: R2") + Degrees("C"));
  EXPECT_EQ(c.StatsFor(0, 1)->Count, 6);
}

// A walk passes each sample's place in its slot, which the collector uses
// to skip its lookups: places that change serial, a serial renamed, moved
// to another receiver or type, and the unit switched must all give the
// sections, titles and sums of adding without places.
TEST(StatisticsCollector, PlacesInTheSlotChangeNothing) {
  struct TStep {
    int position;
    const char* receiver;
    const char* name;
    int serial;
    uint8_t port;
    bool metric;
  };
  const TStep steps[] = {
      {0, "R1", "Fridge", 13, 16, true},  {1, "R1", "Freezer", 14, 64, true},  {0, "R1", "Fridge", 13, 16, true},
      {0, "R1", "Freezer", 14, 64, true},                                     // the serials trade places
      {1, "R1", "Fridge", 13, 16, true},  {1, "R1", "Cooler", 13, 16, true},  // renamed
      {1, "R2", "Cooler", 13, 16, true},                                      // heard on another receiver
      {1, "R2", "Cooler", 13, 48, true},                                      // another type
      {1, "R2", "Cooler", 13, 48, false}, {0, "R1", "Freezer", 14, 64, false}, {2, "R1", "Fridge", 15, 16, false},
  };
  // Both collectors get the same samples; only "placed" is also told each sample's position in its
  // slot.
  TRfDataStatsCollector placed, plain;
  for (size_t k = 0; k < std::size(steps); ++k) {
    const TStep& s = steps[k];
    // The unit flips to Fahrenheit part way through, on both collectors at once.
    placed.Metric = plain.Metric = s.metric;
    const TSondelSample sample = Sample(s.name, s.serial, s.port, 3.0 + double(k), 40.0 + double(k));
    // Days cycle 1, 2, 3 through the steps.
    placed.AddSample(int(k % 3) + 1, s.receiver, sample, s.position);
    plain.AddSample(int(k % 3) + 1, s.receiver, sample);
  }
  ASSERT_EQ(placed.SectionCount(), plain.SectionCount());
  for (int i = 0; i < plain.SectionCount(); ++i) {
    EXPECT_EQ(placed.SectionKey(i), plain.SectionKey(i));
    EXPECT_EQ(placed.SectionTitle(i), plain.SectionTitle(i));
    for (int d = 0; d < TRfDataSection::kDays; ++d) {
      EXPECT_EQ(placed.StatsFor(i, d)->Count, plain.StatsFor(i, d)->Count) << i << " day " << d;
      // Sums are compared exactly, so any difference in addition order would show.
      EXPECT_EQ(placed.StatsFor(i, d)->Sum, plain.StatsFor(i, d)->Sum) << i << " day " << d;
    }
  }
}

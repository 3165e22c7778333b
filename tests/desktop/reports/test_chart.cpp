// Chart series built from collected data.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/datafixtures.h"
#include "desktop/data/rfdatacollector.h"
#include "tests/support/isolatedenvironment.h"
#include "platform/daynumber.h"
#include "tests/desktop/reports/reportstestsupport.h"
#include "desktop/reports/rfdataexport.h"

namespace {

// Scans at 10:00, 10:01 and 10:03 of 7 March 2008: 1234 "Fridge" and 2001
// unnamed (both red sensors) and 3003, whose readings all have a wrong size.
class Chart : public ::testing::Test {
 protected:
  // The session data path points at the isolated environment's data folder, the fixture file is
  // written inside it, and the collector is handed just this one file.
  void SetUp() override {
    gSondelSettings->SetSessionDataPath(fSettings.Path("data"));
    const QString path = fSettings.Path("data") + "/c_R1.drc";
    const double start = EncodeDateTime(2008, 3, 7, 10, 0, 0, 0);
    // No scan at 10:02.
    QList<TRFScan> scans;
    // Scans at minutes 0, 1 and 3; Fridge reads 3 + i, so 3, 4 and 6 degrees, the values checked
    // at points 1 and 3 below.
    for (int i : {0, 1, 3}) {
      TRFScanChannel bad = Channel(3, "", 3003, kPortRed, 5);
      // A zero size marks each of 3003's readings invalid, so its series exists but holds only
      // null points.
      bad.Size = 0;
      // Minutes become day fractions through i / 1440.0, so minute 3 is start + 0.00208 days.
      scans << Scan(start + i / 1440.0,
                    {Channel(1, "Fridge", 1234, kPortRed, 3 + i), Channel(2, "", 2001, kPortRed, 7), bad});
    }
    ASSERT_TRUE(WriteScans(path, start, 1, scans));
    fExport.Collector->ReadFiles(QStringList{path});
  }

  // Linear search by series key; null when no series has that key, which the tests assert on
  // before dereferencing.
  const TChartSeries* Find(const QString& key) const {
    for (const auto& e : fList)
      if (e.Key == key) return e.Series;
    return nullptr;
  }

  TIsolatedEnvironment fSettings;
  TRFDataExport fExport;
  TChart fChart;
  TChartSeriesList fList;
};

}  // namespace

TEST_F(Chart, OneSeriesPerTransmitterWithGaps) {
  // Only the first kind flag is set, giving one _1T series per transmitter; 3003 gets an inactive
  // series, so two of the three are shown.
  const int shown = fExport.LoadChart(&fChart, &fList, nullptr, true, false, false, false);
  EXPECT_EQ(shown, 2);
  ASSERT_EQ(fList.size(), 3);
  const auto* fridge = Find("1234_1T");
  const auto* tx = Find("2001_1T");
  const auto* bad = Find("3003_1T");
  ASSERT_TRUE(fridge && tx && bad);
  EXPECT_EQ(fridge->Title, "Fridge (T)");
  EXPECT_EQ(tx->Title, "Tx 2001 (T)");
  EXPECT_EQ(fridge->Tag, 1234);
  EXPECT_FALSE(bad->Active);
  // Shown series keep list order: the Fridge and 2001 entries, not 3003's.
  EXPECT_EQ(fChart.Shown(), (QList<TChartSeries*>{fList[0].Series, fList[1].Series}));
  EXPECT_EQ(fChart.LeftAxisMaximumOffset, 20);
  EXPECT_EQ(fChart.LeftAxisMinimumOffset, 20);

  // 10:00 and 10:01 carry data, 10:02 is a gap in every series, and the
  // last scan, 10:03, is charted too.
  ASSERT_EQ(fridge->Points.size(), 4u);
  // Four points for three scans: the missing 10:02 minute gets a null point at index 2.
  EXPECT_FALSE(fridge->Points[0].IsNull);
  EXPECT_EQ(fridge->Points[1].Y, 4);
  EXPECT_EQ(fridge->Points[0].Label, "07-Mar 10:00");
  EXPECT_EQ(fridge->Points[3].Y, 6);
  EXPECT_EQ(fridge->Points[3].Label, "07-Mar 10:03");
  for (const auto* s : {fridge, tx, bad}) {
    ASSERT_EQ(s->Points.size(), 4u);
    EXPECT_TRUE(s->Points[2].IsNull);
    EXPECT_EQ(s->Points[2].Label, "07-Mar 10:02");
    // The gap point carries the missing minute's own time as X and as label.
    EXPECT_DOUBLE_EQ(s->Points[2].X, EncodeDateTime(2008, 3, 7, 10, 2, 0, 0));
  }
  // Every 3003 point is null, since all of its readings are invalid.
  for (const auto& p : bad->Points) EXPECT_TRUE(p.IsNull);
}

TEST_F(Chart, MagnitudeAndPhaseOnlyGetGaps) {
  // Only the last flag set: magnitude and phase series for all three transmitters, all M keys
  // before the P keys, and none of the six is shown.
  const int shown = fExport.LoadChart(&fChart, &fList, nullptr, false, false, false, true);
  EXPECT_EQ(shown, 0);
  ASSERT_EQ(fList.size(), 6);
  EXPECT_EQ(fList[0].Key, "1234_M");
  EXPECT_EQ(fList[1].Key, "2001_M");
  EXPECT_EQ(fList[3].Key, "1234_P");
  EXPECT_EQ(fList[3].Series->Title, "Fridge (p)");
  EXPECT_TRUE(fChart.Shown().isEmpty());
}

TEST_F(Chart, ReloadFreesThePreviousSeries) {
  // Loading all four kinds first means the second load must release those series; OwnedCount then
  // counts only the six from the reload.
  fExport.LoadChart(&fChart, &fList, nullptr, true, true, true, true);
  EXPECT_EQ(fChart.OwnedCount(), fList.size());
  // Only the third flag: noise and signal series, two per transmitter, so six, of which 3003's two
  // stay hidden.
  const int shown = fExport.LoadChart(&fChart, &fList, nullptr, false, false, true, false);
  EXPECT_EQ(fChart.OwnedCount(), 6);
  EXPECT_EQ(fList.size(), 6);
  EXPECT_EQ(shown, 4);  // noise and signal of the two good transmitters
  const auto* noise = Find("1234_S1");
  ASSERT_TRUE(noise);
  EXPECT_EQ(noise->Title, "Fridge (Noise dBm)");
  EXPECT_EQ(noise->Points[0].Y, 156);
  EXPECT_EQ(Find("1234_S2")->Points[0].Y, 40);
}

// ChannelValue picks by index: 1 temperature, 2 humidity, 5 noise, 6 SNR, and 3 gives 0 here.
// Humidity is 0 for a red-port sensor and temperature 0 for a pressure port; SeriesTitle uses the
// name when set, else Tx and the serial, and is empty with neither.
TEST(ChartValues, ChannelValuesAndTitles) {
  TSondelSample s{};
  s.THData.serialNumber = 1234;
  s.THData.Port = kPortTempHum;
  s.THData.Temperature = 21.5;
  s.THData.relativeHumidity = 44;
  s.THData.Noise = 200;
  s.THData.SNR = 30;
  EXPECT_EQ(TRFDataExport::ChannelValue(s, 1), 21.5);
  EXPECT_EQ(TRFDataExport::ChannelValue(s, 2), 44);
  EXPECT_EQ(TRFDataExport::ChannelValue(s, 3), 0);
  EXPECT_EQ(TRFDataExport::ChannelValue(s, 5), 200);
  EXPECT_EQ(TRFDataExport::ChannelValue(s, 6), 30);
  EXPECT_EQ(TRFDataExport::SeriesTitle(s, "%(RH)"), "Tx 1234 %(RH)");
  s.THData.Port = kPortRed;
  EXPECT_EQ(TRFDataExport::ChannelValue(s, 2), 0);
  s.THData.Port = kPortPressure;
  EXPECT_EQ(TRFDataExport::ChannelValue(s, 1), 0);
  s.THData.SetName(QByteArray("Cold Room"));
  EXPECT_EQ(TRFDataExport::SeriesTitle(s, "(T)"), "Cold Room (T)");
  s.THData.SetName(QByteArray());
  s.THData.serialNumber = 0;
  EXPECT_EQ(TRFDataExport::SeriesTitle(s, "(T)"), "");
}

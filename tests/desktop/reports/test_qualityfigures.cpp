// Mean kinetic temperature and completeness against figures worked out by
// hand: MKT = (ΔH/R) / −ln(Σ exp(−(ΔH/R) / (t + 273.15)) / n) − 273.15.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/support/datafixtures.h"
#include "desktop/data/rfdatacollector.h"
#include "platform/daynumber.h"
#include "desktop/reports/qualityfigures.h"

TEST(QualityFigures, MeanKineticTemperatureByHand) {
  struct TCase {
    std::vector<double> celsius;
    double activationOverR, expected;
  } cases[] = {
      {{20, 25, 30}, 10000, 25.858208428104035},
      {{5, 5, 5, 25}, 10000, 15.132218289420678},  // one warm spell weighs more than the mean (10)
      {{5, 5, 5, 25}, 5000, 12.313045740802181},
      {{-18.5}, 10000, -18.5},
  };
  for (const TCase& c : cases)
    EXPECT_NEAR(MeanKineticTemperature(c.celsius.data(), int(c.celsius.size()), c.activationOverR), c.expected, 1e-9)
        << c.celsius.size() << " values, dH/R " << c.activationOverR;
  EXPECT_EQ(MeanKineticTemperature(nullptr, 0), 0);
}

// From data files: only readings valid as temperatures make the MKT, and a
// day's completeness counts the scans with a valid reading against those the
// interval expects.
TEST(QualityFigures, FromTheCollector) {
  QTemporaryDir dir;
  const QString path = dir.filePath("2009-jul-01_R1.drc");
  const double temps[] = {5, 5, 5, 25, 40};
  ASSERT_TRUE(WriteFixture(path, EncodeDateTime(2009, 7, 1, 10, 0, 0, 0), 5, 1, [&](int i, TRFScan& s) {
    s.Channels = {Channel(1, "Fridge", 77, kPortRed, temps[i], 0, i == 4 ? 2 /* no signal */ : 1),
                  Channel(2, "Gauge", 78, kPortPressure, 1013)};
  }));
  TRfDataCollector collector;
  ASSERT_EQ(collector.ReadFile(path), 5);
  TQualityFigures figures;
  figures.Collect(collector);
  ASSERT_EQ(figures.Transmitters.size(), 1u);  // the pressure gauge has no temperature
  const TTransmitterQuality& q = figures.Transmitters.at(77);
  EXPECT_EQ(q.Name, "Fridge");
  EXPECT_NEAR(q.Mkt.at(0).Value(10000), 15.132218289420678, 1e-9);
  EXPECT_NEAR(q.Mkt.at(1).Value(10000), 15.132218289420678, 1e-9);
  EXPECT_EQ(q.Valid.at(1), 4);
  EXPECT_DOUBLE_EQ(figures.Completeness(4), 100.0 * 4 / 1440);
  figures.Settings.IntervalMinutes = 5;
  EXPECT_DOUBLE_EQ(figures.Completeness(4), 100.0 * 4 / 288);

  const QJsonObject root = QJsonDocument::fromJson(AddQualityToStatsJson(R"({"sections":[]})", figures)).object();
  EXPECT_TRUE(root.contains("sections"));
  const QJsonObject tx = root["quality"].toObject()["transmitters"].toArray()[0].toObject();
  EXPECT_EQ(tx["serial"].toInt(), 77);
  EXPECT_EQ(tx["mkt"].toObject().keys(), QStringList({"0", "1"}));
  EXPECT_EQ(tx["completeness"].toObject().keys(), QStringList({"1"}));
}

// The engine's configuration file: the default, round trips, refusals.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "outside/logging_engine/engineconfig.h"

TEST(EngineConfig, DefaultHasBothReceiverSizesAndEveryKind) {
  const TEngineConfig cfg = TEngineConfig::Default();
  // Receiver order matters here: the 8-slot receiver comes first and the 32-slot one second.
  ASSERT_EQ(cfg.receivers.size(), 2);
  EXPECT_EQ(cfg.receivers[0].SlotCount(), 8);
  EXPECT_EQ(cfg.receivers[1].SlotCount(), 32);
  QSet<TSimKind> kinds;
  bool lowBattery = false, flaky = false;
  // Kinds are collected across both receivers. Six distinct kinds must appear somewhere, together
  // with at least one low-battery and one flaky transmitter.
  for (const TSimReceiver& r : cfg.receivers)
    for (const TSimTransmitter& t : r.transmitters) {
      kinds.insert(t.kind);
      lowBattery |= t.lowBattery;
      flaky |= t.flaky;
    }
  EXPECT_EQ(kinds.size(), 6);
  EXPECT_TRUE(lowBattery);
  EXPECT_TRUE(flaky);
}

TEST(EngineConfig, SavedTextReadsBackTheSame) {
  TEngineConfig cfg = TEngineConfig::Default();
  cfg.scanSeconds = 5;
  // A name with two inner spaces checks that saving and loading keep the spacing intact.
  cfg.receivers[0].transmitters[0].name = "Two  words";
  QTemporaryDir dir;
  const QString path = dir.filePath("engine.conf");
  ASSERT_TRUE(cfg.Save(path));
  TEngineConfig back;
  QString error;
  ASSERT_TRUE(back.Load(path, error)) << error.toStdString();
  // Comparing the whole saved text checks every field at once; scanSeconds is then checked on its
  // own because it is the changed value.
  EXPECT_EQ(back.ToText(), cfg.ToText());
  EXPECT_EQ(back.scanSeconds, 5);
}

TEST(EngineConfig, RefusalsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"tx 1 5 red A", "line 1: tx before any receiver"},
      {"receiver R 1\ntx 9 5 red A", "line 2: bad channel \"9\""},
      {"receiver R 2\ntx 1 5 green A", "line 2: unknown kind \"green\""},
      {"receiver R 1\ntx 1 5 red A\ntx 1 6 red B", "line 3: channel 1 used twice"},
      {"receiver R_1 1", "line 1: bad receiver name \"R_1\""},
      {"receiver R 7", "line 1: unknown receiver type \"7\""},
      {"scan_seconds 0", "line 1: scan_seconds must be at least 1"},
      {"colour blue", "line 1: unknown keyword \"colour\""},
  };
  for (const auto& c : cases) {
    TEngineConfig cfg;
    QString error;
    EXPECT_FALSE(TEngineConfig::Parse(QString::fromLatin1(c.text), cfg, error)) << c.text;
    EXPECT_EQ(error.toStdString(), c.error);
  }
}

// Data files the engine cannot simply append to: damaged files are kept and
// logged, unwritable ones show as "not logging", and a history fill cut short
// goes on at the next start.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/samplebuffer.h"
#include "tests/outside/logging_engine/enginefixture.h"
#include "outside/logging_engine/enginelog.h"

namespace {
const QString kDay = "/2026-12/2026-Dec-13_";

QString LogText(const QString& logs) {
  QFile f(EngineLogPath(logs));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST_F(EngineTest, DamagedFileIsKeptAsideLoggedAndTheDayGoesOn) {
  core->ScanAll(clock);
  const QString path = Data() + kDay + "USB8-0417.drc";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(QByteArray("\x02\x07\x00\x00", 4));  // leftovers that are no scan
  f.close();

  core->ScanAll(clock + 1 / 1440.0);
  const QStringList kept = QDir(Data() + "/2026-12").entryList({"*USB8-0417.drc.damaged-*"});
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ScansInFile(path, 8), 2);  // the intact scan carried over, and the new one
  EXPECT_EQ(ScansInFile(Data() + kDay + "USB32-2290.drc", 32), 2);
  const QString log = LogText(dir.path() + "/logs");
  EXPECT_TRUE(log.contains("USB8-0417") && log.contains(kept.first()) && log.contains("not a scan") &&
              log.contains("1 intact scan(s) carried over, 4 bytes left behind"))
      << log.toStdString();
  EXPECT_EQ(Ask("STATE ").first(), "OK");
  EXPECT_FALSE(Ask("FILES ").join(" ").contains("damaged"));
}

TEST_F(EngineTest, StartOnAFileWithAZeroedTailKeepsEveryScanBeforeIt) {
  for (int m = 0; m < 40; ++m) core->ScanAll(clock + m / 1440.0);
  const QString path = Data() + kDay + "USB32-2290.drc";
  ASSERT_EQ(ScansInFile(path, 32), 40);
  // A power cut: the last 4 KiB of the file are zeros.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 cut = f.size() - 4096;
  ASSERT_TRUE(f.seek(cut));
  ASSERT_EQ(f.write(QByteArray(4096, '\0')), 4096);
  f.close();
  int before = 0;  // scans that end before the zeros
  {
    TRFDataStream s;
    s.Open(path);
    TSondelSampleBufferMulti buffer;
    while (s.ReadScan(buffer) && s.Position() <= cut) ++before;
  }
  ASSERT_GT(before, 30);

  core = std::make_unique<TEngineCore>(env, config);
  core->ScanAll(clock + 40 / 1440.0);
  EXPECT_EQ(ScansInFile(path, 32), before + 1);
  const QString log = LogText(dir.path() + "/logs");
  EXPECT_TRUE(log.contains(QStringLiteral("%1 intact scan(s) carried over").arg(before))) << log.toStdString();
}

TEST_F(EngineTest, FullDiskIsNamedAndClearsWhenSpaceReturns) {
  if (!QFileInfo("/dev/full").exists()) GTEST_SKIP() << "no /dev/full";
  core->ScanAll(clock);
  // Every write to the day's file fails as on a full disk: ENOSPC.
  const QString path = Data() + kDay + "USB32-2290.drc";
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::link("/dev/full", path));
  core->ScanAll(clock + 1 / 1440.0);
  const QStringList state = Ask("STATE ");
  ASSERT_EQ(state.size(), 2);
  EXPECT_EQ(state[0], "FAULT");
  EXPECT_TRUE(state[1].contains("No space left on device")) << state[1].toStdString();
  EXPECT_TRUE(Ask("STATUS ").contains("Last error: No space left on device"))
      << Ask("STATUS ").join('\n').toStdString();
  EXPECT_TRUE(LogText(dir.path() + "/logs").contains("USB32-2290 is not logging: No space left on device"));

  ASSERT_TRUE(QFile::remove(path));  // space again
  core->ScanAll(clock + 2 / 1440.0);
  EXPECT_EQ(Ask("STATE "), QStringList({"OK", "Logging running"}));
  EXPECT_TRUE(Ask("STATUS ").filter(QRegularExpression("^Last error")).isEmpty());
  EXPECT_EQ(ScansInFile(path, 32), 1);
}

TEST_F(EngineTest, ReceiverWhoseFileCannotBeWrittenIsNotLogging) {
  const QString path = Data() + kDay + "USB32-2290.drc";
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file belongs
  core->ScanAll(clock);
  const QStringList state = Ask("STATE ");
  ASSERT_EQ(state.size(), 2);
  EXPECT_EQ(state[0], "FAULT");
  EXPECT_TRUE(state[1].contains("USB32-2290") && !state[1].contains("USB8-0417")) << state[1].toStdString();
  const QStringList status = Ask("STATUS ");
  EXPECT_TRUE(status.contains("Logging: running, but not for 1 of 2 receivers")) << status.join('\n').toStdString();
  const qsizetype rx = status.indexOf(QRegularExpression("^Receiver USB32-2290 .*"));
  ASSERT_GE(rx, 0);
  EXPECT_TRUE(status[rx + 1].startsWith("  not logging: ")) << status[rx + 1].toStdString();
  EXPECT_TRUE(LogText(dir.path() + "/logs").contains("Receiver USB32-2290 is not logging"));

  // Once the file can be written the receiver logs again.
  ASSERT_TRUE(QDir(path).removeRecursively());
  core->ScanAll(clock + 1 / 1440.0);
  EXPECT_EQ(Ask("STATE "), QStringList({"OK", "Logging running"}));
  EXPECT_EQ(ScansInFile(path, 32), 1);
  EXPECT_TRUE(LogText(dir.path() + "/logs").contains("Receiver USB32-2290 logs again"));
}

TEST_F(EngineTest, HistoryFillCutShortGoesOnAtTheNextStart) {
  config.historyDays = 2;
  MakeCore();
  // First start: the last day cannot be written, as if the engine died there.
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const auto normal = env.fileName;
  env.fileName = [&](const QString& rx, TDateTime when) {
    return when >= 46369.0 ? dir.filePath("blocker/x.drc") : normal(rx, when);
  };
  core = std::make_unique<TEngineCore>(env, config);
  core->FillHistory(clock);
  const QString dec12 = Data() + "/2026-12/2026-Dec-12_USB32-2290.drc";
  ASSERT_EQ(ScansInFile(dec12, 32), 1440);
  // ... in the middle of writing a scan of the day before.
  QFile torn(dec12);
  ASSERT_TRUE(torn.resize(torn.size() * 6 / 10));
  ASSERT_LT(ScansInFile(dec12, 32), 1440);

  env.fileName = normal;
  core = std::make_unique<TEngineCore>(env, config);
  EXPECT_GT(core->FillHistory(clock), 0);
  for (const QString& rx : {QString("USB32-2290"), QString("USB8-0417")}) {
    SCOPED_TRACE(rx.toStdString());
    const int channels = rx.startsWith("USB32") ? 32 : 8;
    EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-11_" + rx + ".drc", channels), 12 * 60 - 10);
    EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-12_" + rx + ".drc", channels), 1440);
    EXPECT_EQ(ScansInFile(Data() + "/2026-12/2026-Dec-13_" + rx + ".drc", channels), 12 * 60 + 10);
  }
  EXPECT_TRUE(QDir(Data()).entryList({".history-fill-*"}, QDir::Hidden | QDir::Files).isEmpty());
  EXPECT_TRUE(QDir(Data() + "/2026-12").entryList({"*.damaged-*"}).isEmpty());
  // A later start fills nothing more.
  core = std::make_unique<TEngineCore>(env, config);
  EXPECT_EQ(core->FillHistory(clock + 1), 0);
}

// Appending to data files the writer made and that were then damaged: the
// damaged file is kept as it is, its intact scans go on in the fresh file,
// and every scan written afterwards reads.
#include <csignal>
#include <functional>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "desktop/data/rfdatastream.h"
#include "desktop/data/rfdatastreamwriter.h"
#include "desktop/data/rfvalues.h"
#include "desktop/data/samplebuffer.h"

namespace {
constexpr uint8_t kLayout = 2;  // 32 channels, as the logging engine writes them

TRFScan ScanAt(int minute) {
  TRFScan s;
  s.Time = 39507.0 + minute / 1440.0;
  TRFScanChannel c;
  c.Channel = 3;
  c.Name = "Freezer";
  c.SerialNumber = 4711;
  c.Temperature = -18.5 + minute;
  c.RelativeHumidity = 40;
  s.Channels << c;
  return s;
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The minutes of every scan, and whether the file reads cleanly to its end.
struct TReadBack {
  QList<int> minutes;
  bool clean = false;
};

TReadBack ReadBack(const QString& path) {
  TReadBack r;
  TRFDataStream s;
  if (!s.Open(path) || s.ErrorCode() != 0 || s.ChannelLayout() != kLayout) return r;
  TSondelSampleBufferMulti buf;
  while (s.ReadScan(buf)) {
    if (s.ErrorCode() != 0) return r;
    r.minutes << int(std::lround((buf.GetTime() - 39507.0) * 1440));
  }
  r.clean = s.ErrorCode() == 0 && s.Position() == s.Size();
  return r;
}

bool Append(const QString& path, std::initializer_list<int> minutes, TRFDataStreamWriter& w) {
  if (!w.OpenAppend(path, 39507.0, kLayout, 1440)) return false;
  for (int m : minutes) {
    TRFScanOptions o;
    o.Count = 32;
    if (!w.WriteScan(ScanAt(m), o)) return false;
  }
  w.Close();
  return true;
}

TEST(WriterDamage, DamagedFilesAreKeptAndNewScansAlwaysRead) {
  const struct {
    const char* what;
    std::function<QByteArray(const QByteArray& file, qsizetype lastScanAt)> damage;
    bool kept;           // false: a torn last scan, cut off in place
    QList<int> carried;  // minutes of the damaged file's intact scans
  } cases[] = {
      {"checksum of the last scan does not match",
       [](const QByteArray& f, qsizetype) {
         QByteArray d = f;
         d[d.size() - 5] = d[d.size() - 5] == 'A' ? 'B' : 'A';
         return d;
       },
       true,
       {0, 1}},
      {"checksum of the middle scan does not match",
       [](const QByteArray& f, qsizetype last) {
         QByteArray d = f;
         d[last - 5] = d[last - 5] == 'A' ? 'B' : 'A';
         return d;
       },
       true,
       {0, 2}},
      {"header torn: file cut to 10 bytes", [](const QByteArray& f, qsizetype) { return f.left(10); }, true, {}},
      {"whole file zero-filled", [](const QByteArray& f, qsizetype) { return QByteArray(f.size(), '\0'); }, true, {}},
      {"zero-filled tail", [](const QByteArray& f, qsizetype) { return f + QByteArray(700, '\0'); }, true, {0, 1, 2}},
      {"leftover bytes that start like no scan (02 07)",
       [](const QByteArray& f, qsizetype) {
         return f + QByteArray(
                        "\x02\x07\x06\x03"
                        "abc",
                        7);
       },
       true,
       {0, 1, 2}},
      // An unknown scan kind ends what a reader reads of a file.
      {"leftover bytes after an unknown kind hide a whole scan",
       [](const QByteArray& f, qsizetype last) { return f + QByteArray("\x02\x07", 2) + f.mid(last); },
       true,
       {0, 1, 2}},
      {"last scan torn by a crash",
       [](const QByteArray& f, qsizetype last) { return f.left(last + 40); },
       false,
       {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath("2008-Feb-29_R1.drc");
    TRFDataStreamWriter w;
    ASSERT_TRUE(Append(path, {0, 1}, w));
    const qsizetype lastScanAt = Bytes(path).size();
    ASSERT_TRUE(Append(path, {2}, w));
    ASSERT_EQ(ReadBack(path).minutes, (QList<int>{0, 1, 2}));

    const QByteArray damaged = c.damage(Bytes(path), lastScanAt);
    Put(path, damaged);
    ASSERT_TRUE(Append(path, {10, 11}, w)) << w.ErrorString().toStdString();
    const QStringList kept = QDir(dir.path()).entryList({"2008-Feb-29_R1.drc.damaged-*"});
    if (c.kept) {
      ASSERT_EQ(kept.size(), 1);
      EXPECT_EQ(w.KeptFile(), dir.filePath(kept.first()));
      EXPECT_FALSE(w.KeptReason().isEmpty());
      EXPECT_EQ(Bytes(w.KeptFile()), damaged);  // untouched
      EXPECT_EQ(w.CarriedScans(), c.carried.size());
      EXPECT_GT(w.BytesLeftBehind(), 0);
      EXPECT_LE(w.BytesLeftBehind(), damaged.size());
    } else {
      EXPECT_TRUE(kept.isEmpty());
      EXPECT_TRUE(w.KeptFile().isEmpty());
    }
    // A restart appends to the fresh file without setting anything aside.
    ASSERT_TRUE(Append(path, {12}, w));
    EXPECT_TRUE(w.KeptFile().isEmpty());
    const TReadBack back = ReadBack(path);
    EXPECT_TRUE(back.clean);
    EXPECT_EQ(back.minutes, c.carried + QList<int>({10, 11, 12}));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.damaged-*"}).size(), c.kept ? 1 : 0);
  }
}

TEST(WriterDamage, FullDiskIsNamedAndLeavesNoTornScan) {
  if (!QFileInfo("/dev/full").exists()) GTEST_SKIP() << "no /dev/full";
  QTemporaryDir dir;
  TRFDataStreamWriter w;
  // /dev/full answers every write with ENOSPC, as a full data disk does.
  const QString path = dir.filePath("2008-Feb-29_R1.drc");
  ASSERT_TRUE(QFile::link("/dev/full", path));
  EXPECT_FALSE(w.OpenAppend(path, 39507.0, kLayout, 1440));
  EXPECT_EQ(w.ErrorString(), "No space left on device");

  // A scan that only partly fits (a short write, then the cause) is taken
  // back rather than left torn: here the file size limit runs out mid-scan.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(Append(path, {0}, w));
  const QByteArray before = Bytes(path);
  ASSERT_TRUE(w.OpenAppend(path, 39507.0, kLayout, 1440));
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = rlim_t(before.size() + 100);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TRFScanOptions o;
  o.Count = 32;
  const bool written = w.WriteScan(ScanAt(1), o);
  const QString error = w.ErrorString();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  w.Close();
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(Bytes(path), before);
}

TEST(WriterDamage, FileThatCannotBeWrittenIsReported) {
  QTemporaryDir dir;
  TRFDataStreamWriter w;
  // A folder where the file should be: neither appended to nor set aside.
  const QString path = dir.filePath("2008-Feb-29_R1.drc");
  ASSERT_TRUE(QDir().mkpath(path));
  EXPECT_FALSE(w.OpenAppend(path, 39507.0, kLayout, 1440));
  EXPECT_FALSE(w.ErrorString().isEmpty());
  // Another layout is refused, the file kept as it is.
  const QString other = dir.filePath("2008-Feb-29_R2.drc");
  ASSERT_TRUE(Append(other, {0}, w));
  const QByteArray before = Bytes(other);
  EXPECT_FALSE(w.OpenAppend(other, 39507.0, 1, 1440));
  EXPECT_TRUE(w.ErrorString().contains("channel layout 1")) << w.ErrorString().toStdString();
  EXPECT_EQ(Bytes(other), before);
}
}  // namespace

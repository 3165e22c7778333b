// Appending to data files the writer made and that were then damaged: the
// damaged file is kept as it is, and every scan written afterwards reads.
#include <functional>

#include <QDir>
#include <QFile>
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
    bool kept;  // false: a torn last scan, cut off in place
  } cases[] = {
      {"checksum of the last scan does not match",
       [](const QByteArray& f, qsizetype) {
         QByteArray d = f;
         d[d.size() - 5] = d[d.size() - 5] == 'A' ? 'B' : 'A';
         return d;
       },
       true},
      {"header torn: file cut to 10 bytes", [](const QByteArray& f, qsizetype) { return f.left(10); }, true},
      {"whole file zero-filled", [](const QByteArray& f, qsizetype) { return QByteArray(f.size(), '\0'); }, true},
      {"zero-filled tail", [](const QByteArray& f, qsizetype) { return f + QByteArray(700, '\0'); }, true},
      {"leftover bytes that start like no scan (02 07)",
       [](const QByteArray& f, qsizetype) {
         return f + QByteArray(
                        "\x02\x07\x06\x03"
                        "abc",
                        7);
       },
       true},
      {"leftover bytes after an unknown kind hide a whole scan",
       [](const QByteArray& f, qsizetype last) { return f + QByteArray("\x02\x07", 2) + f.mid(last); }, true},
      {"last scan torn by a crash", [](const QByteArray& f, qsizetype last) { return f.left(last + 40); }, false},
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
    } else {
      EXPECT_TRUE(kept.isEmpty());
      EXPECT_TRUE(w.KeptFile().isEmpty());
    }
    // A restart appends to the fresh file without setting anything aside.
    ASSERT_TRUE(Append(path, {12}, w));
    EXPECT_TRUE(w.KeptFile().isEmpty());
    const TReadBack back = ReadBack(path);
    EXPECT_TRUE(back.clean);
    EXPECT_EQ(back.minutes, c.kept ? (QList<int>{10, 11, 12}) : (QList<int>{0, 1, 10, 11, 12}));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.damaged-*"}).size(), c.kept ? 1 : 0);
  }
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

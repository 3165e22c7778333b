/*
 * Checks TTextFileStream, which writes strings to a file exactly as given, with no line breaks
 * added. fmCreate empties the file first, while the open modes append to a file that already
 * exists and never create a missing one. A read-only stream refuses writes. A failed open shows as
 * IsOpen false and makes every WriteString return false. ReadAll returns a marker text when the
 * file cannot be opened, so a missing file never looks like an empty one.
 */
#include "nvlib/nvtextfilestream.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // An ASSERT inside this helper ends only the helper, not the test that called it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(TextFileStream, CreateEmptiesThenAppendsWithoutLineBreaks) {
  QTemporaryDir dir;
  const QString path = dir.filePath("spool.txt");
  WriteFile(path, "old contents");
  {
    TTextFileStream s(path, fmCreate);
    ASSERT_TRUE(s.IsOpen());
    EXPECT_TRUE(s.WriteString("line one\r\n"));
    // The "é" reaches disk as the single byte 0xE9, so strings are written in an 8-bit code page,
    // not UTF-8.
    EXPECT_TRUE(s.WriteString(QStringLiteral("caf\u00e9")));
    // Writing an empty byte array still counts as a success.
    EXPECT_TRUE(s.WriteString(QByteArray()));
    // Unbuffered: the bytes are on disk before the stream closes.
    EXPECT_EQ(ReadAll(path), QByteArray("line one\r\ncaf\xe9"));
  }
  EXPECT_EQ(ReadAll(path), QByteArray("line one\r\ncaf\xe9"));
}

TEST(TextFileStream, OpenModesAppendToExistingFilesOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath("log.txt");
  WriteFile(path, "abc");
  {
    // fmOpenReadWrite adds "def" after the old "abc" rather than writing over it from the start.
    TTextFileStream s(path, fmOpenReadWrite);
    EXPECT_TRUE(s.WriteString("def"));
  }
  EXPECT_EQ(ReadAll(path), QByteArray("abcdef"));

  // fmOpenWrite on a missing file fails, and the checks below show the file is not created as a
  // side effect.
  TTextFileStream missing(dir.filePath("none.txt"), fmOpenWrite);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(missing.WriteString("x"));
  EXPECT_FALSE(QFile::exists(dir.filePath("none.txt")));

  TTextFileStream readOnly(path, fmOpenRead);
  EXPECT_FALSE(readOnly.WriteString("x"));
}

TEST(TextFileStream, UncreatableFileReportsFailureOnWrite) {
  QTemporaryDir dir;
  // Missing parent folders are not created, so the open fails.
  TTextFileStream s(dir.filePath("no/such/folder/file.txt"), fmCreate);
  EXPECT_FALSE(s.IsOpen());
  EXPECT_FALSE(s.WriteString("data"));
}

}  // namespace

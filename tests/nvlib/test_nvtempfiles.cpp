/*
 * Tests the temp-folder helpers and TTempFileList. The fixture points TMPDIR at a fresh
 * QTemporaryDir for each test and puts back the old value afterwards, so the helpers' results can
 * be compared with a known folder. Unique names take the prefix's first three characters, add six
 * letters or digits and end in ".tmp". Each file is created empty, with no read or write rights
 * for group or others. If the temp folder is missing, both helpers return empty strings and create
 * nothing. TTempFileList deletes the files it holds both on Clear and when it is destroyed, and
 * files already gone do not stop it.
 */
#include "nvlib/nvtempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Points the system's temporary folder at a fresh folder for one test.
class TempDirFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    // qgetenv returns a null array when the variable is unset, which lets TearDown tell "unset"
    // apart from "set to empty".
    fOld = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(fDir.path()));
  }
  void TearDown() override {
    // A variable that was unset before the test is unset again, not left as an empty string.
    if (fOld.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", fOld);
  }
  // QTemporaryDir deletes the folder and all it contains when the fixture is destroyed.
  QTemporaryDir fDir;
  QByteArray fOld;
};

TEST_F(TempDirFixture, TempDirectoryEndsWithSeparator) {
  // Both sides are canonical paths because the temp folder may be reached through a symbolic link,
  // so the raw strings could differ.
  EXPECT_EQ(QDir(GetTempDirectory()).canonicalPath(), QDir(fDir.path()).canonicalPath());
  EXPECT_TRUE(GetTempDirectory().endsWith(u'/'));
}

TEST_F(TempDirFixture, UniqueNamesAreCreatedEmptyAndOwnerOnly) {
  QSet<QString> seen;
  const QRegularExpression shape(QStringLiteral("^KVX[A-Za-z0-9]{6}\\.tmp$"));
  // Twenty calls in a row must each create a separate file, or the set check below fails.
  for (int i = 0; i < 20; ++i) {
    const QString name = GetUniqueTempFileName(QStringLiteral("KVX"));
    ASSERT_FALSE(name.isEmpty());
    const QFileInfo info(name);
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    EXPECT_TRUE(shape.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
    // The group and other read and write bits must all be clear, which leaves the file to its
    // owner.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(seen.contains(name));
    seen.insert(name);
  }
  // Only the first three characters of the prefix are used. (The random
  // part may itself begin with "D": the name's shape tells, not its start.)
  const QString shortened = QFileInfo(GetUniqueTempFileName(QStringLiteral("ABCDEF"))).fileName();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^ABC[A-Za-z0-9]{6}\\.tmp$")).match(shortened).hasMatch())
      << shortened.toStdString();
}

TEST_F(TempDirFixture, MissingTempFolderGivesEmptyNames) {
  // TMPDIR now names a subfolder that does not exist. The last check confirms the helpers do not
  // create it.
  qputenv("TMPDIR", QFile::encodeName(fDir.filePath("gone")));
  EXPECT_EQ(GetTempDirectory(), QString());
  EXPECT_EQ(GetUniqueTempFileName(QStringLiteral("KVX")), QString());
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath("gone")));
}

// The list holds an existing file, a path that never existed and a file deleted just before Clear.
// Clear must still delete the first file and empty the list.
TEST(TempFileList, ClearDeletesFilesAndSkipsMissingOnes) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.tmp"), b = dir.filePath("b.tmp");
  for (const QString& p : {a, b}) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  {
    TTempFileList list;
    list.Add(a);
    list.Add(dir.filePath("never-existed.tmp"));
    list.Add(b);
    QFile::remove(b);  // gone before the list is cleared
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(QFile::exists(a));
  }
}

// Destroying the list deletes its files, even without a call to Clear.
TEST(TempFileList, FilesLiveAsLongAsTheList) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.tmp");
  {
    QFile f(a);
    // Opening for writing creates the empty file, and the inner scope closes it before the list
    // takes it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  {
    TTempFileList list;
    list.Add(a);
    EXPECT_TRUE(QFile::exists(a));
  }
  EXPECT_FALSE(QFile::exists(a));
}

}  // namespace

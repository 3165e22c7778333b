/*
 * Checks that ResolveDataPath finds the real file or folder for a name written with either
 * separator and in any letter case, returning it spelled as on disk, and an empty string when
 * nothing matches.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/datapath.h"

namespace {
class DataPath : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path();
    // The tree holds one nested file with a lower-case extension and one flat file with an
    // upper-case one, so case folding is tested both ways.
    ASSERT_TRUE(QDir(root).mkpath("Data/2008-Mar"));
    Touch("Data/2008-Mar/2008-Mar-03_R1.drc");
    Touch("Data/flat.DRC");
  }
  void Touch(const QString& rel) {
    QFile f(root + "/" + rel);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QTemporaryDir dir;
  QString root;
};

TEST_F(DataPath, ResolvesSeparatorsAndLetterCase) {
  const QString want = root + "/Data/2008-Mar/2008-Mar-03_R1.drc";
  const struct {
    QString name;
    QString expected;
  } cases[] = {
      {want, want},
      {root + "\\Data\\2008-Mar\\2008-Mar-03_R1.drc", want},
      {root + "/data/2008-mar/2008-mar-03_r1.DRC", want},
      {root + "\\DATA\\2008-MAR\\2008-Mar-03_R1.drc", want},
      {root + "//Data//flat.drc", root + "/Data/flat.DRC"},
      {root + "/data", root + "/Data"},
      {root + "/Data/2008-Apr/x.drc", QString()},
      {root + "/Data/flat.drc/more", QString()},
      {QString(), QString()},
  };
  // Doubled slashes collapse, and a missing folder or a path continuing below a file gives an
  // empty string.
  for (const auto& c : cases) EXPECT_EQ(ResolveDataPath(c.name), c.expected) << c.name.toStdString();
}

TEST_F(DataPath, ResolvesRelativeNames) {
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(root));
  const QString got = ResolveDataPath("data\\2008-MAR\\2008-mar-03_r1.drc");
  // The folder is restored before checking, so later tests do not run inside the temporary folder.
  QDir::setCurrent(saved);
  // A relative name comes back relative, in the spelling found on disk.
  EXPECT_EQ(got, "Data/2008-Mar/2008-Mar-03_R1.drc");
}

TEST(DataPathSeparators, BackslashesBecomeSlashes) { EXPECT_EQ(ToLocalSeparators("C:\\a\\b/c"), "C:/a/b/c"); }
}  // namespace

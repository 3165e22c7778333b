// drc verify names the damaged files the logging service kept beside a data
// file, so a file that reads cleanly does not hide the scans set aside.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

namespace {
QString Fixture(const QString& name) { return SourceDir() + "/tests/tools/drc/fixtures/" + name; }

TEST(DrcKept, VerifyListsKeptDamagedFiles) {
  TIsolatedEnvironment env{TIsolatedEnvironment::kDeferSettings};
  QTemporaryDir work;
  const QString day = work.filePath("2008-Feb-29_RA.drc");
  ASSERT_TRUE(QFile::copy(Fixture("2008-Feb-29_RA.drc"), day));
  ASSERT_TRUE(QFile::copy(Fixture("damaged.drc"), day + ".damaged-20080229-101500"));
  ASSERT_TRUE(QFile::copy(Fixture("v2_multi.drc"), work.filePath("2008-Feb-29_RB.drc")));

  const TToolResult r = RunTool("drc", {"verify", day, work.filePath("2008-Feb-29_RB.drc")});
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  const QList<QByteArray> lines = r.stdOut.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains("\"kept\":\"" + (day + ".damaged-20080229-101500").toUtf8() + "\""))
      << lines[0].constData();
}
}  // namespace

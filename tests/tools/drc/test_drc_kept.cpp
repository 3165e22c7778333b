// drc verify names the damaged files the logging service kept beside a data
// file, so a file that reads cleanly does not hide the scans set aside.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString Fixture(const QString& name) {
  return qEnvironmentVariable("SONDEL_SOURCE_DIR", SONDEL_SOURCE_FALLBACK) + "/tests/tools/drc/fixtures/" + name;
}

TEST(DrcKept, VerifyListsKeptDamagedFiles) {
  QTemporaryDir work, registry;
  const QString day = work.filePath("2008-Feb-29_RA.drc");
  ASSERT_TRUE(QFile::copy(Fixture("2008-Feb-29_RA.drc"), day));
  ASSERT_TRUE(QFile::copy(Fixture("damaged.drc"), day + ".damaged-20080229-101500"));
  ASSERT_TRUE(QFile::copy(Fixture("v2_multi.drc"), work.filePath("2008-Feb-29_RB.drc")));

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SONDEL_REGISTRY_DIR", registry.path());
  p.setProcessEnvironment(env);
  p.start(qEnvironmentVariable("SONDEL_BIN_DIR", SONDEL_BIN_FALLBACK) + "/drc",
          {"verify", day, work.filePath("2008-Feb-29_RB.drc")});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains("\"kept\":\"" + (day + ".damaged-20080229-101500").toUtf8() + "\""))
      << lines[0].constData();
}
}  // namespace

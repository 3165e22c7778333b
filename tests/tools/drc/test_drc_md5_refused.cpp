// drc where OpenSSL refuses MD5 (as it does in FIPS mode): the files are
// not reported as damaged, and the reason is given.

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

namespace {

TEST(DrcMd5Refused, VerifySaysWhyInsteadOfReportingDamage) {
  TIsolatedEnvironment env{TIsolatedEnvironment::kDeferSettings};
  QTemporaryDir work;
  // Only OpenSSL's base provider: it has no digests at all.
  QFile conf(work.filePath("openssl.cnf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write(
      "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
      "[provider_sect]\nbase = base_sect\n[base_sect]\nactivate = 1\n");
  conf.close();
  TToolRun run;
  run.workingDirectory = SourceDir() + "/tests/tools/drc/fixtures";
  run.environment = QProcessEnvironment::systemEnvironment();
  run.environment->insert("QT_QPA_PLATFORM", "offscreen");
  run.environment->insert("OPENSSL_CONF", conf.fileName());
  const TToolResult r = RunTool("drc", {"verify", "v2_multi.drc"}, run);
  ASSERT_TRUE(r.finished);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains("OpenSSL refuses")) << r.err.toStdString();
  EXPECT_FALSE(r.out.contains("error_code")) << r.out.toStdString();
}

}  // namespace

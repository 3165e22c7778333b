/*
 * GetApplicationPath returns the executable's folder with a trailing slash. SONDEL_APP_DIR
 * overrides it, and the slash is added only when missing. The result must not change once a
 * QCoreApplication exists. InstallPrefixFor accepts a bin folder only when share/sondel sits
 * beside it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/apppath.h"

namespace {
TEST(ApplicationPath, ExecutableFolderOrOverride) {
  qunsetenv("SONDEL_APP_DIR");
  const QString own = GetApplicationPath();
  EXPECT_TRUE(own.endsWith('/'));
  // The test binary itself lies in that folder, which confirms it is the executable's folder.
  EXPECT_TRUE(QFileInfo::exists(own + "test_platform_paths")) << own.toStdString();

  qputenv("SONDEL_APP_DIR", "/opt/sondel");
  EXPECT_EQ(GetApplicationPath(), "/opt/sondel/");
  qputenv("SONDEL_APP_DIR", "/opt/sondel/");
  EXPECT_EQ(GetApplicationPath(), "/opt/sondel/");
  qunsetenv("SONDEL_APP_DIR");

  int argc = 1;
  char arg0[] = "test_platform_paths";
  char* argv[] = {arg0, nullptr};
  // With an application object in place, the answer must still equal the one found without it.
  QCoreApplication app(argc, argv);
  EXPECT_EQ(GetApplicationPath(), own);
}
}  // namespace

namespace {
// An installed layout is PREFIX/bin beside PREFIX/share/sondel; a build
// folder's bin/ has no share/ next to it.
TEST(ApplicationPath, InstalledLayoutIsRecognised) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString root = tmp.path();
  QDir(root).mkpath("usr/bin");
  QDir(root).mkpath("usr/share/sondel");
  QDir(root).mkpath("build/bin");
  QDir(root).mkpath("opt/tool/bin");
  QDir(root).mkpath("opt/tool/share/other");
  struct Case {
    const char* exe;
    QString prefix;
  } cases[] = {
      {"usr/bin", root + "/usr"}, {"usr/bin/", root + "/usr"}, {"build/bin", ""},
      {"opt/tool/bin", ""},       {"usr/share/sondel", ""},
  };
  // A trailing slash is tolerated. A share/other folder is not enough, and the share folder itself
  // is not a bin folder.
  for (const Case& c : cases) EXPECT_EQ(InstallPrefixFor(root + "/" + c.exe), c.prefix) << c.exe;
}
}  // namespace

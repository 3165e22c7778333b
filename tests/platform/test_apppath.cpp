#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/apppath.h"

namespace {
TEST(ApplicationPath, ExecutableFolderOrOverride) {
  qunsetenv("SONDEL_APP_DIR");
  const QString own = GetApplicationPath();
  EXPECT_TRUE(own.endsWith('/'));
  EXPECT_TRUE(QFileInfo::exists(own + "test_platform_paths")) << own.toStdString();

  qputenv("SONDEL_APP_DIR", "/opt/sondel");
  EXPECT_EQ(GetApplicationPath(), "/opt/sondel/");
  qputenv("SONDEL_APP_DIR", "/opt/sondel/");
  EXPECT_EQ(GetApplicationPath(), "/opt/sondel/");
  qunsetenv("SONDEL_APP_DIR");

  int argc = 1;
  char arg0[] = "test_platform_paths";
  char* argv[] = {arg0, nullptr};
  QCoreApplication app(argc, argv);
  EXPECT_EQ(GetApplicationPath(), own);
}
}  // namespace

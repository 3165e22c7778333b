// "sondelctl fetch" after a good download: a later failed one prints no path
// and leaves no file, so the old file is never taken for the new one.
#include <gtest/gtest.h>

#include <QFile>

#include "tests/support/isolatedenvironment.h"
#include "tests/support/loggingservicepeer.h"
#include "tools/sondelctl/sondelctl.h"

namespace {

// A name with its month folder: fetched without asking for the file list first.
int Fetch(quint16 port, QString& out) {
  out.clear();
  QString err;
  QTextStream o(&out), e(&err);
  const int rc =
      RunSondelCtl({"--host", "127.0.0.1", "--port", QString::number(port), "fetch", "2026-12\\f.drc"}, o, e);
  o.flush();
  return rc;
}

TEST(SondelCtlFetch, FailedDownloadAfterAGoodOneGivesNoPath) {
  TIsolatedEnvironment env(TIsolatedEnvironment::kDeferSettings);
  ASSERT_TRUE(env.IsValid());
  env.Set("TMPDIR", env.Root().toLocal8Bit());  // downloads land here
  const QByteArray replies[] = {
      Lines({"DATA follows", "3", "YWJj", "END"}),          // too few lines
      Lines({"DATA follows", "1", "YWJj", "ZGVm", "END"}),  // too many
      Lines({"DATA follows", "2", "YWJj", "ZGVm"}),         // no closing line
  };
  for (const QByteArray& bad : replies) {
    SCOPED_TRACE(bad.constData());
    TScriptedExchange good, broken;
    good.reply = Lines({"DATA follows", "2", "YWJj", "ZGVm", "END"});
    broken.reply = bad;
    broken.end = TScriptedExchange::TEnd::Close;
    TLoggingServicePeer server({good, broken});
    QString out;
    ASSERT_EQ(Fetch(server.Port(), out), 0);
    const QString path = out.trimmed();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(Fetch(server.Port(), out), 1);
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    EXPECT_FALSE(QFile::exists(path));
  }
}

}  // namespace

// Which component libraries are loaded: only those no one but root (or the
// running user, when not root) could have changed. Whoever may write the
// registrations still cannot make another user load code of their own.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/counter_component.h"
#include "tests/support/isolatedenvironment.h"
#include "platform/com.h"
#include "platform/hivestore.h"
#include "platform/librarytrust.h"
#include "platform/registry.h"
#include "platform/storefolder.h"

namespace {
// A user that is not this one, for files owned by somebody else.
constexpr uid_t kOther = 65534;

class ComponentTrust : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(env.IsValid());
    // Below the build folder: a temporary folder lies under the
    // world-writable /tmp and would be refused whatever the test sets up.
    base = QStringLiteral(TRUST_DIR) + QLatin1Char('/') +
           QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base));
    Chmod(base, 0755);
  }
  void TearDown() override {
    Chmod(base, 0755);
    QDir(base).removeRecursively();
  }
  static void Chmod(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }
  static bool Chown(const QString& path, uid_t uid) {
    return ::lchown(QFile::encodeName(path).constData(), uid, gid_t(-1)) == 0;
  }
  // A copy of the test component at base/sub/name.
  QString Place(const QString& sub, const QString& name = QStringLiteral("libcounter.so")) {
    const QString folder = base + QLatin1Char('/') + sub;
    QDir().mkpath(folder);
    Chmod(folder, 0755);
    const QString file = folder + QLatin1Char('/') + name;
    QFile::remove(file);
    EXPECT_TRUE(QFile::copy(QStringLiteral(TEST_COMPONENT), file));
    Chmod(file, 0755);
    return file;
  }
  static HRESULT Create(const QString& library) {
    EXPECT_EQ(ComRegisterClass(CLSID_TestCounter, "c", library, "Apartment", "", nullptr, ""), S_OK);
    void* out = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_TestCounter, IID_ITestCounter, &out);
    if (out) static_cast<IUnknown*>(out)->Release();
    return hr;
  }

  TIsolatedEnvironment env{TIsolatedEnvironment::kDeferSettings};
  QString base;
};

TEST_F(ComponentTrust, LibrariesOthersCouldChangeAreRefusedByName) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* what;
    std::function<QString(ComponentTrust&, QString& culprit)> setUp;
    bool needsRoot;
  } cases[] = {
      {"file writable by the group",
       [](ComponentTrust& t, QString& culprit) {
         culprit = t.Place("groupfile");
         Chmod(culprit, 0775);
         return culprit;
       },
       false},
      {"folder writable by the group",
       [](ComponentTrust& t, QString& culprit) {
         const QString lib = t.Place("groupfolder/inner");
         culprit = t.base + "/groupfolder";
         Chmod(culprit, 02775);
         return lib;
       },
       false},
      {"world-writable sticky folder, as /tmp",
       [](ComponentTrust& t, QString& culprit) {
         const QString lib = t.Place("sticky");
         culprit = t.base + "/sticky";
         Chmod(culprit, 01777);
         return lib;
       },
       false},
      {"a link to a library in a folder others may write",
       [](ComponentTrust& t, QString& culprit) {
         const QString target = t.Place("open");
         culprit = t.base + "/open";
         Chmod(culprit, 0777);
         const QString link = t.base + "/link/libcounter.so";
         QDir().mkpath(t.base + "/link");
         QFile::link(target, link);
         return link;
       },
       false},
      {"file of another user",
       [](ComponentTrust& t, QString& culprit) {
         culprit = t.Place("otherfile");
         Chown(culprit, kOther);
         return culprit;
       },
       true},
      {"folder of another user (a group member's own)",
       [](ComponentTrust& t, QString& culprit) {
         const QString lib = t.Place("memberfolder");
         culprit = t.base + "/memberfolder";
         Chown(culprit, kOther);
         return lib;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) continue;
    QString culprit;
    const QString library = c.setUp(*this, culprit);
    EXPECT_EQ(Create(library), E_ACCESSDENIED);
    QString why;
    EXPECT_FALSE(CheckTrustedLibrary(library, &why));
    EXPECT_TRUE(why.contains(culprit + " ")) << why.toStdString();
  }
  // The same library in a folder only its owner may change is loaded.
  const QString good = Place("good");
  EXPECT_TRUE(CheckTrustedLibrary(good));
  EXPECT_EQ(Create(good), S_OK);
}

// As root with a second user through setpriv: a member of the store's group
// can neither write the component registry of a root-owned folder nor get a
// library of their own loaded by root.
TEST_F(ComponentTrust, GroupMemberCannotChangeWhatRootLoads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is needed to run a program as another user";
  const QString store = env.RegistryDir();
  QDir().mkpath(store);
  Chmod(env.Root(), 0755);
  Chmod(store, 0755);
  // The folder belongs to the member's group, but the group may not write it.
  ASSERT_EQ(::chown(QFile::encodeName(store).constData(), 0, kOther), 0);
  const QString trusted = Place("trusted");
  ASSERT_EQ(ComRegisterClass(CLSID_TestCounter, "c", trusted, "Apartment", "", nullptr, ""), S_OK);
  const QString hive = RegistryHivePath(THive::ClassesRoot);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(hive).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode_t(0644));

  // The member's own library, in the member's own folder.
  const QString own = Place("member");
  Chown(own, kOther);
  Chown(base + "/member", kOther);
  QProcess p;
  p.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", REGISTRY_WRITER, "register",
                    CLSID_TestCounter.ToString(), own});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  if (p.exitCode() == 2) GTEST_SKIP() << "the test helper cannot run as an unprivileged user here";
  EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
  EXPECT_TRUE(err.contains(store) && err.contains("only root")) << err.toStdString();
  EXPECT_EQ(ComClassLibraryPath(CLSID_TestCounter), trusted);

  // Had the entry been changed anyway, root refuses the member's library by name.
  EXPECT_EQ(Create(own), E_ACCESSDENIED);
  QString why;
  EXPECT_FALSE(CheckTrustedLibrary(own, &why));
  EXPECT_TRUE(why.contains(own) && why.contains("not owned by root")) << why.toStdString();
}
}  // namespace

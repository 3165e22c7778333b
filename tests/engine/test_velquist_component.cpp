// The engine library as a component: registration entries, creation by class
// identifier, Start and Stop.
#include "engine/velquistengine_tlb.h"

#include "common/sondeldevconst.h"
#include "platform/registry.h"

#include "tests/support/isolatedenvironment.h"
#include "tests/support/toolrunner.h"

#include <QLibrary>
#include <gtest/gtest.h>

namespace {

// The engine library is expected next to the test binaries, in BinDir().
QString EnginePath() { return BinDir() + QStringLiteral("/libvelquistengine.so"); }

// Opens aKey read-only under ClassesRoot and returns "<missing>" when it cannot be opened.
// Otherwise it returns the value aName, which defaults to an empty QString.
QString ReadDefault(const QString& aKey, const QString& aName = QString()) {
  TRegistry reg(THive::ClassesRoot);
  if (!reg.OpenKeyReadOnly(aKey)) return QStringLiteral("<missing>");
  return reg.ReadString(aName);
}

// Each test starts with the library loaded and DllRegisterServer already returned S_OK. Any failed
// step stops the test before its body runs.
class VelquistComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    fLibrary.setFileName(EnginePath());
    ASSERT_TRUE(fLibrary.load()) << fLibrary.errorString().toStdString();
    auto reg = reinterpret_cast<TDllRegisterServer>(fLibrary.resolve("DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }

  TIsolatedEnvironment fSettings;
  QLibrary fLibrary;
};

TEST_F(VelquistComponent, RegistrationWritesClassProgramIdAndTypeLibrary) {
  const QString cls = QStringLiteral("\\CLSID\\{8423BEB8-B75F-4A27-80F1-DC47A10713A3}");
  EXPECT_EQ(ReadDefault(cls), QStringLiteral("Velquist"));
  EXPECT_EQ(QFileInfo(ReadDefault(cls + QStringLiteral("\\InprocServer32"))).canonicalFilePath(),
            QFileInfo(EnginePath()).canonicalFilePath());
  EXPECT_EQ(ReadDefault(cls + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel")),
            QStringLiteral("Apartment"));
  EXPECT_EQ(ReadDefault(cls + QStringLiteral("\\ProgID")), QStringLiteral("VelquistEngine.Velquist"));
  EXPECT_EQ(ReadDefault(cls + QStringLiteral("\\TypeLib")), QStringLiteral("{562ECDB2-B5B5-4839-BAF5-B5CD2DD294CD}"));
  EXPECT_EQ(ReadDefault(cls + QStringLiteral("\\Version")), QStringLiteral("1.0"));
  EXPECT_EQ(ReadDefault(QStringLiteral("\\VelquistEngine.Velquist")), QStringLiteral("Velquist"));
  // mid(7) drops the seven characters of the leading "\CLSID\", which leaves only the braced
  // identifier that the ProgID's CLSID key must hold.
  EXPECT_EQ(ReadDefault(QStringLiteral("\\VelquistEngine.Velquist\\CLSID")), cls.mid(7));
  EXPECT_EQ(ReadDefault(QStringLiteral("\\TypeLib\\{562ECDB2-B5B5-4839-BAF5-B5CD2DD294CD}\\1.0")),
            QStringLiteral("VelquistEngine Library"));

  // After unregistering, both the class key and the ProgID key must fail to open.
  auto unreg = reinterpret_cast<TDllUnregisterServer>(fLibrary.resolve("DllUnregisterServer"));
  ASSERT_EQ(unreg(), S_OK);
  EXPECT_EQ(ReadDefault(cls), QStringLiteral("<missing>"));
  EXPECT_EQ(ReadDefault(QStringLiteral("\\VelquistEngine.Velquist")), QStringLiteral("<missing>"));
}

// Two creations give two distinct objects, and DllCanUnloadNow answers S_FALSE while they are
// held. Once the scope releases both pointers it answers S_OK. Stop is accepted before any Start
// and when repeated.
TEST_F(VelquistComponent, ObjectsStartAndStopAndAreCountedForUnloading) {
  auto canUnload = reinterpret_cast<TDllCanUnloadNow>(fLibrary.resolve("DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  {
    ComPtr<IVelquist> first;
    ASSERT_EQ(CoCreateInstance(CLSID_Velquist, IID_IVelquist, first.PutVoid()), S_OK);
    ComPtr<IVelquist> second;
    ASSERT_EQ(CoCreateInstance(CLSID_Velquist, IID_IVelquist, second.PutVoid()), S_OK);
    EXPECT_NE(first.Get(), second.Get());  // multi-instance
    EXPECT_EQ(canUnload(), S_FALSE);

    EXPECT_EQ(first->Stop(), S_OK);   // without Start: nothing
    EXPECT_EQ(first->Start(), S_OK);  // the library's settings say amSMTP: idle
    EXPECT_EQ(second->Stop(), S_OK);
    EXPECT_EQ(second->Stop(), S_OK);

    ComPtr<IUnknown> unknown;
    EXPECT_EQ(first.As(IID_IUnknown, unknown), S_OK);
    ComPtr<IUnknown> none;
    EXPECT_EQ(first.As(IID_IClassFactory, none), E_NOINTERFACE);
  }
  EXPECT_EQ(canUnload(), S_OK);

  auto getClass = reinterpret_cast<TDllGetClassObject>(fLibrary.resolve("DllGetClassObject"));
  // Preset to a non-null value, so the check below proves the call wrote nullptr rather than
  // leaving out unchanged.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClass(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace

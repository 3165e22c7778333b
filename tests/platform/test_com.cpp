/*
 * Covers GUID parsing and printing, HRESULT texts, and component creation in an isolated registry.
 * Each fixture test loads the test component with QLibrary and runs its exported registration.
 * CoCreateInstance then finds the library through the registry. The tests check object counting
 * for unloading, one code per failure, argument checks on registration and ComModulePath.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QDir>

#include "platform/com.h"
#include "platform/registry.h"
#include "tests/support/isolatedenvironment.h"
#include "tests/platform/counter_component.h"

namespace {
// Braces are optional but must come as a pair. Lower case and surrounding spaces are accepted. A
// missing dash, a non-hex digit or an extra digit is refused. Output is always upper case in
// braces.
TEST(Guid, ParsesAndPrints) {
  const struct {
    const char* text;
    bool ok;
    const char* canonical;
  } cases[] = {
      {"{8423BEB8-B75F-4A27-80F1-DC47A10713A3}", true, "{8423BEB8-B75F-4A27-80F1-DC47A10713A3}"},
      {"{8423beb8-b75f-4a27-80f1-dc47a10713a3}", true, "{8423BEB8-B75F-4A27-80F1-DC47A10713A3}"},
      {"562ECDB2-B5B5-4839-BAF5-B5CD2DD294CD", true, "{562ECDB2-B5B5-4839-BAF5-B5CD2DD294CD}"},
      {" {00000000-0000-0000-C000-000000000046} ", true, "{00000000-0000-0000-C000-000000000046}"},
      {"{8423BEB8-B75F-4A27-80F1-DC47A10713A3", false, ""},
      {"8423BEB8-B75F-4A27-80F1-DC47A10713A3}", false, ""},
      {"{8423BEB8B75F-4A27-80F1-DC47A10713A3}", false, ""},
      {"{8423BEB8-B75F-4A27-80F1-DC47A10713AZ}", false, ""},
      {"{8423BEB8-B75F-4A27-80F1-DC47A10713A3A}", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    TGUID g;
    ASSERT_EQ(TGUID::FromString(c.text, g), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(g.ToString().toStdString(), c.canonical);
    }
  }
  TGUID g;
  ASSERT_TRUE(TGUID::FromString("{8423BEB8-B75F-4A27-80F1-DC47A10713A3}", g));
  // D1, D2 and D3 hold the first three groups as numbers. D4 holds the eight bytes of the last two
  // groups in order.
  EXPECT_EQ(g.D1, 0x8423BEB8u);
  EXPECT_EQ(g.D2, 0xB75F);
  EXPECT_EQ(g.D3, 0x4A27);
  EXPECT_EQ(g.D4[0], 0x80);
  EXPECT_EQ(g.D4[7], 0xA3);
  EXPECT_EQ(IID_IUnknown.ToString(), "{00000000-0000-0000-C000-000000000046}");
  EXPECT_NE(IID_IUnknown, IID_IClassFactory);
}

TEST(ComErrors, CodesAndTexts) {
  EXPECT_EQ(uint32_t(REGDB_E_CLASSNOTREG), 0x80040154u);
  EXPECT_TRUE(FAILED(E_NOINTERFACE));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  // A known code gives its name with the hex value. An unknown code gives only "Error" and the hex
  // value.
  EXPECT_EQ(ComErrorText(REGDB_E_CLASSNOTREG), "Class not registered (0x80040154)");
  EXPECT_EQ(ComErrorText(static_cast<HRESULT>(0x80001234u)), "Error 0x80001234");
}

// Each test gets a fresh isolated registry and loads the test component anew, so registrations
// never leak between tests.
class ComCreation : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.IsValid());
    component.setFileName(TEST_COMPONENT);
    ASSERT_TRUE(component.load()) << component.errorString().toStdString();
  }
  // Resolves an export by name and calls it as a no-argument HRESULT function, returning E_FAIL
  // when the export is absent.
  HRESULT Call(const char* entry) {
    auto fn = reinterpret_cast<TDllRegisterServer>(component.resolve(entry));
    return fn ? fn() : E_FAIL;
  }
  TIsolatedEnvironment env{TIsolatedEnvironment::kDeferSettings};
  // The registry folder, used to build a library path that does not exist.
  QDir dir{env.RegistryDir()};
  QLibrary component;
};

TEST_F(ComCreation, RegisteredClassIsCreatedAndCounted) {
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  TRegistry reg(THive::ClassesRoot);
  const QString key = "\\CLSID\\" + CLSID_TestCounter.ToString();
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\InprocServer32"));
  // The stored library path is the canonical path of the file.
  EXPECT_EQ(reg.ReadString(""), QFileInfo(TEST_COMPONENT).canonicalFilePath());
  EXPECT_EQ(ComClassLibraryPath(CLSID_TestCounter), QFileInfo(TEST_COMPONENT).canonicalFilePath());
  EXPECT_EQ(reg.ReadString("ThreadingModel"), "Apartment");
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\ProgID"));
  EXPECT_EQ(reg.ReadString(""), kTestCounterProgId);
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\TypeLib"));
  EXPECT_EQ(reg.ReadString(""), LIBID_TestCounter.ToString());
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\Version"));
  EXPECT_EQ(reg.ReadString(""), "1.0");
  ASSERT_TRUE(reg.OpenKeyReadOnly(QString("\\") + kTestCounterProgId + "\\CLSID"));
  EXPECT_EQ(reg.ReadString(""), CLSID_TestCounter.ToString());
  EXPECT_TRUE(reg.KeyExists("\\TypeLib\\" + LIBID_TestCounter.ToString() + "\\1.0"));

  auto canUnload = reinterpret_cast<TDllCanUnloadNow>(component.resolve("DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // Before any object exists, the library may be unloaded.
  EXPECT_EQ(canUnload(), S_OK);
  {
    ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, IID_ITestCounter, counter.PutVoid()), S_OK);
    ASSERT_TRUE(counter);
    // A live object makes DllCanUnloadNow answer S_FALSE.
    EXPECT_EQ(canUnload(), S_FALSE);
    counter->Add(40);
    counter->Add(2);
    int32_t value = 0;
    EXPECT_EQ(counter->GetValue(&value), S_OK);
    EXPECT_EQ(value, 42);

    ComPtr<IUnknown> unknown;
    EXPECT_EQ(counter.As(IID_IUnknown, unknown), S_OK);
    ComPtr<IClassFactory> notThere;
    EXPECT_EQ(counter.As(IID_IClassFactory, notThere), E_NOINTERFACE);
    EXPECT_FALSE(notThere);

    ComPtr<ITestCounter> second;  // each creation is a new object
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, IID_ITestCounter, second.PutVoid()), S_OK);
    second->GetValue(&value);
    EXPECT_EQ(value, 0);
  }
  EXPECT_EQ(canUnload(), S_OK);  // every reference released, every object gone

  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(reg.KeyExists(key));
  EXPECT_FALSE(reg.KeyExists(QString("\\") + kTestCounterProgId));
  EXPECT_FALSE(reg.KeyExists("\\TypeLib\\" + LIBID_TestCounter.ToString()));
  // The output starts as non-null, to prove that CoCreateInstance clears it on failure.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, IID_ITestCounter, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
}

// Each registered class points at a different kind of bad library, and each one must yield its own
// code.
TEST_F(ComCreation, FailuresGiveTheirCodes) {
  // Beside the build's libraries: a temporary folder would be refused as
  // one that others may write to.
  QDir().mkpath(TRUST_DIR);
  const QString notALibrary = QString(TRUST_DIR) + "/plain.so";
  {
    QFile f(notALibrary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared library");
  }
  TGUID missing, noExport, junk, unserved;
  TGUID::FromString("{00000001-1111-4111-8111-111111111111}", missing);
  TGUID::FromString("{00000002-1111-4111-8111-111111111111}", noExport);
  TGUID::FromString("{00000003-1111-4111-8111-111111111111}", junk);
  TGUID::FromString("{00000004-1111-4111-8111-111111111111}", unserved);
  // Registration does not check the library file. Problems only show when an object is created.
  ASSERT_EQ(ComRegisterClass(missing, "m", dir.filePath("gone.so"), "Apartment", "", nullptr, ""), S_OK);
  ASSERT_EQ(ComRegisterClass(noExport, "n", TEST_NOEXPORT, "Apartment", "", nullptr, ""), S_OK);
  ASSERT_EQ(ComRegisterClass(junk, "j", notALibrary, "Apartment", "", nullptr, ""), S_OK);
  // A library registered for a class it does not serve.
  ASSERT_EQ(ComRegisterClass(unserved, "u", TEST_COMPONENT, "Apartment", "", nullptr, ""), S_OK);
  // The real component is registered for the last two cases.
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);

  TGUID unknown;
  TGUID::FromString("{DEADBEEF-0000-4000-8000-000000000000}", unknown);
  const struct {
    const char* what;
    TGUID clsid;
    TGUID iid;
    HRESULT expected;
  } cases[] = {
      {"unregistered class", unknown, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"library file missing", missing, IID_IUnknown, CO_E_DLLNOTFOUND},
      {"library without DllGetClassObject", noExport, IID_IUnknown, CO_E_ERRORINDLL},
      {"file that is no library", junk, IID_IUnknown, CO_E_ERRORINDLL},
      {"class the library does not serve", unserved, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
      {"interface the object lacks", CLSID_TestCounter, IID_IClassFactory, E_NOINTERFACE},
      {"the class itself", CLSID_TestCounter, IID_IUnknown, S_OK},
  };
  for (const auto& c : cases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(c.clsid, c.iid, &out), c.expected) << c.what;
    // The output is null exactly when the call fails. Any object that was created is released.
    EXPECT_EQ(out == nullptr, FAILED(c.expected)) << c.what;
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  // A null output pointer is refused with E_POINTER.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, IID_IUnknown, nullptr), E_POINTER);

  // The factory refuses aggregation.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, IID_IClassFactory, factory.PutVoid()), S_OK);
  void* out = nullptr;
  // A non-null outer object is refused with CLASS_E_NOAGGREGATION, and the output stays null.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory.Get()), IID_IUnknown, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ComCreation, RegistrationArgumentsAreChecked) {
  TGUID clsid;
  TGUID::FromString("{00000005-1111-4111-8111-111111111111}", clsid);
  // A default-constructed TGUID, an empty library path and a program identifier containing a
  // backslash are each refused.
  EXPECT_EQ(ComRegisterClass(TGUID(), "x", "/x.so", "Apartment", "", nullptr, ""), E_INVALIDARG);
  EXPECT_EQ(ComRegisterClass(clsid, "x", "", "Apartment", "", nullptr, ""), E_INVALIDARG);
  EXPECT_EQ(ComRegisterClass(clsid, "x", "/x.so", "Apartment", "Bad\\ProgId", nullptr, ""), E_INVALIDARG);
  // The refused calls wrote nothing, not even the CLSID key.
  EXPECT_FALSE(TRegistry(THive::ClassesRoot).KeyExists("\\CLSID"));

  // Unregistering leaves a program identifier that now names another class.
  ASSERT_EQ(Call("DllRegisterServer"), S_OK);
  // The counter's program identifier is pointed at another class before the counter is
  // unregistered.
  ASSERT_EQ(ComRegisterClass(clsid, "other", "/x.so", "Apartment", kTestCounterProgId, nullptr, ""), S_OK);
  ASSERT_EQ(Call("DllUnregisterServer"), S_OK);
  TRegistry reg(THive::ClassesRoot);
  ASSERT_TRUE(reg.OpenKeyReadOnly(QString("\\") + kTestCounterProgId + "\\CLSID"));
  // Unregistering the counter left the program identifier alone, because it now names the other
  // class.
  EXPECT_EQ(reg.ReadString(""), clsid.ToString());
  EXPECT_EQ(ComUnregisterClass(clsid, kTestCounterProgId), S_OK);
  // Unregistering the class it names does remove it.
  EXPECT_FALSE(reg.KeyExists(QString("\\") + kTestCounterProgId));
}

TEST(ComModule, PathOfTheLibraryHoldingAnAddress) {
  QLibrary lib(TEST_COMPONENT);
  ASSERT_TRUE(lib.load());
  void* entry = reinterpret_cast<void*>(lib.resolve("DllRegisterServer"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(ComModulePath(entry), QFileInfo(TEST_COMPONENT).canonicalFilePath());
  // An address with no library gives an empty path.
  EXPECT_EQ(ComModulePath(nullptr), "");
}
}  // namespace

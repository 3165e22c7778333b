// A component library with one class, built the way the suite's own
// component libraries are: factory, object counting and the four exports.
#include <cstdlib>

#include "platform/comserver.h"
#include "tests/platform/counter_component.h"

namespace {
// Module-wide state shared by every object and by the factory. DllCanUnloadNow asks it whether
// anything is still alive.
TComModuleState gModule;

class TTestCounter final : public ITestCounter, public TComObjectBase {
 public:
  explicit TTestCounter(TComModuleState& module) : TComObjectBase(module) {}

  // Both IUnknown and ITestCounter return the same ITestCounter pointer. The reference is taken
  // for the caller. On failure *out is cleared, so callers never see a stale pointer.
  HRESULT QueryInterface(const TGUID& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITestCounter) {
      *out = static_cast<ITestCounter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return DoAddRef(); }
  uint32_t Release() override { return DoRelease(); }
  HRESULT Add(int32_t delta) override {
    fValue += delta;
    return S_OK;
  }
  HRESULT GetValue(int32_t* value) override {
    if (!value) return E_POINTER;
    *value = fValue;
    return S_OK;
  }

 private:
  // Starts at 0 for each new object, so separate creations never share a total.
  int32_t fValue = 0;
};

// Creates TTestCounter objects bound to gModule, so they are counted for unloading.
TComClassFactory<TTestCounter> gFactory(gModule);
}  // namespace

SONDEL_COM_EXPORT HRESULT DllGetClassObject(const TGUID& clsid, const TGUID& iid, void** out) {
  // Only CLSID_TestCounter is served. ComServeClassObject answers any other class id with a
  // failure code.
  return ComServeClassObject(clsid, CLSID_TestCounter, gFactory, iid, out);
}

SONDEL_COM_EXPORT HRESULT DllCanUnloadNow() { return gModule.CanUnloadNow(); }

SONDEL_COM_EXPORT HRESULT DllRegisterServer() {
  // Lets the tests see a failing registration.
  if (std::getenv("SONDEL_TEST_FAIL_REGISTER")) return SELFREG_E_CLASS;
  // The address of this exported function locates the library's own file, and that path is what
  // gets registered.
  const QString path = ComModulePath(reinterpret_cast<void*>(&DllRegisterServer));
  HRESULT hr = ComRegisterTypeLib(LIBID_TestCounter, "1.0", "Test Counter Library", path);
  // The class is only registered once the type library is, so the first failure is the code
  // returned.
  if (SUCCEEDED(hr))
    hr = ComRegisterClass(CLSID_TestCounter, "Test Counter", path, "Apartment", kTestCounterProgId, &LIBID_TestCounter,
                          "1.0");
  return hr;
}

SONDEL_COM_EXPORT HRESULT DllUnregisterServer() {
  const HRESULT hr = ComUnregisterClass(CLSID_TestCounter, kTestCounterProgId);
  const HRESULT lib = ComUnregisterTypeLib(LIBID_TestCounter, "1.0");
  // Both removals always run. A class error takes priority, otherwise the type library's result is
  // returned.
  return FAILED(hr) ? hr : lib;
}

#pragma once
// In-process components: 128-bit identifiers, the base interface, class
// factories, creation by class identifier from libraries registered under
// HKEY_CLASSES_ROOT\CLSID, and the registration helpers our libraries use.
#include <cstdint>
#include <utility>

#include <QString>

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
QString ComErrorText(HRESULT hr);  // e.g. "Class not registered (0x80040154)"

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0, D3 = 0;
  uint8_t D4[8] = {};

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", any letter case; the braces may be left out.
  static bool FromString(const QString& text, TGUID& out);
  QString ToString() const;  // upper case, with braces
  bool IsNull() const;
  friend bool operator==(const TGUID& a, const TGUID& b);
  friend bool operator!=(const TGUID& a, const TGUID& b) { return !(a == b); }
};

struct IUnknown {
  virtual HRESULT QueryInterface(const TGUID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};
extern const TGUID IID_IUnknown;

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, const TGUID& iid, void** out) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};
extern const TGUID IID_IClassFactory;

// Holds one reference. Constructing from a raw pointer adds one; Attach and
// the pointer handed out by PutVoid take over a reference already counted.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p) : fP(p) {
    if (fP) fP->AddRef();
  }
  ComPtr(const ComPtr& o) : fP(o.fP) {
    if (fP) fP->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : fP(std::exchange(o.fP, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(const ComPtr& o) {
    if (this != &o) {
      T* old = fP;
      fP = o.fP;
      if (fP) fP->AddRef();
      if (old) old->Release();
    }
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      Reset();
      fP = std::exchange(o.fP, nullptr);
    }
    return *this;
  }

  T* Get() const { return fP; }
  T* operator->() const { return fP; }
  explicit operator bool() const { return fP != nullptr; }
  void Reset() {
    if (T* p = std::exchange(fP, nullptr)) p->Release();
  }
  void Attach(T* p) {
    Reset();
    fP = p;
  }
  T* Detach() { return std::exchange(fP, nullptr); }
  // For out-parameters such as CoCreateInstance's: drops the current reference first.
  void** PutVoid() {
    Reset();
    return reinterpret_cast<void**>(&fP);
  }
  template <class U>
  HRESULT As(const TGUID& iid, ComPtr<U>& out) const {
    if (!fP) return E_POINTER;
    return fP->QueryInterface(iid, out.PutVoid());
  }

 private:
  T* fP = nullptr;
};

// Finds the class's library under HKEY_CLASSES_ROOT\CLSID\{..}\InprocServer32,
// loads it (it stays loaded for the life of the process), calls its
// DllGetClassObject and asks the factory for iid. *out is null on failure:
// REGDB_E_CLASSNOTREG (no such class), CO_E_DLLNOTFOUND (library file
// missing), E_ACCESSDENIED (a library others could have changed, see
// librarytrust.h; the reason is logged as a warning), CO_E_ERRORINDLL (not
// loadable or without DllGetClassObject), or
// what the library answers (CLASS_E_CLASSNOTAVAILABLE, E_NOINTERFACE...).
HRESULT CoCreateInstance(const TGUID& clsid, const TGUID& iid, void** out);
HRESULT CoGetClassObject(const TGUID& clsid, const TGUID& iid, void** out);
// Library path registered for a class, "" when none.
QString ComClassLibraryPath(const TGUID& clsid);

// Registration of a class, for DllRegisterServer/DllUnregisterServer:
// CLSID\{clsid} (description), its InprocServer32 (library path,
// ThreadingModel), ProgID, TypeLib and Version subkeys, and the program
// identifier key (description, CLSID). Empty progId/typeLib parts are left out.
HRESULT ComRegisterClass(const TGUID& clsid, const QString& description, const QString& libraryPath,
                         const QString& threadingModel, const QString& progId, const TGUID* typeLib,
                         const QString& typeLibVersion);
// Removes the class key, and the program identifier key when it names this class.
HRESULT ComUnregisterClass(const TGUID& clsid, const QString& progId);
// TypeLib\{lib}\{version} (help text) with its library path under 0\linux.
HRESULT ComRegisterTypeLib(const TGUID& typeLib, const QString& version, const QString& helpText,
                           const QString& libraryPath);
HRESULT ComUnregisterTypeLib(const TGUID& typeLib, const QString& version);

// Full path of the shared library (or program) that holds the address.
QString ComModulePath(void* anyAddressInsideTheLibrary);

// The four exports of a component library: extern "C", visible.
#define SONDEL_COM_EXPORT extern "C" __attribute__((visibility("default")))
using TDllGetClassObject = HRESULT (*)(const TGUID& clsid, const TGUID& iid, void** out);
using TDllCanUnloadNow = HRESULT (*)();
using TDllRegisterServer = HRESULT (*)();
using TDllUnregisterServer = HRESULT (*)();

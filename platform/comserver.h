#pragma once
// Building blocks for the component libraries we write: object and lock
// counting for DllCanUnloadNow, a reference-counted object base and a class
// factory. Each library owns its TComModuleState and its factories (static
// objects of the library), so nothing is shared between libraries.
#include <atomic>
#include <new>

#include "platform/com.h"

class TComModuleState {
 public:
  void ObjectCreated() { ++fObjects; }
  void ObjectDestroyed() { --fObjects; }
  void LockServer(bool lock) { lock ? ++fLocks : --fLocks; }
  int ObjectCount() const { return fObjects; }
  int LockCount() const { return fLocks; }
  HRESULT CanUnloadNow() const { return fObjects == 0 && fLocks == 0 ? S_OK : S_FALSE; }

 private:
  std::atomic<int> fObjects{0};
  std::atomic<int> fLocks{0};
};

// Counts references for a component object; the object starts with one and
// deletes itself at zero. A class implements its interfaces and forwards:
//   uint32_t AddRef() override { return DoAddRef(); }
//   uint32_t Release() override { return DoRelease(); }
class TComObjectBase {
 public:
  explicit TComObjectBase(TComModuleState& module) : fModule(module) { fModule.ObjectCreated(); }
  TComObjectBase(const TComObjectBase&) = delete;
  TComObjectBase& operator=(const TComObjectBase&) = delete;
  virtual ~TComObjectBase() { fModule.ObjectDestroyed(); }

 protected:
  uint32_t DoAddRef() { return ++fRefCount; }
  uint32_t DoRelease() {
    const uint32_t left = --fRefCount;
    if (left == 0) delete this;
    return left;
  }

 private:
  TComModuleState& fModule;
  std::atomic<uint32_t> fRefCount{1};
};

// Multi-instance factory: every request builds a new T(module). T starts with
// one reference and answers QueryInterface; aggregation is not supported.
template <class T>
class TComClassFactory final : public IClassFactory {
 public:
  explicit TComClassFactory(TComModuleState& module) : fModule(module) {}

  HRESULT QueryInterface(const TGUID& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the library; references to it count as server locks.
  uint32_t AddRef() override {
    fModule.LockServer(true);
    return 2;
  }
  uint32_t Release() override {
    fModule.LockServer(false);
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, const TGUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* object = new (std::nothrow) T(fModule);
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    fModule.LockServer(lock);
    return S_OK;
  }

 private:
  TComModuleState& fModule;
};

// The standard answer of DllGetClassObject for a library with one class.
HRESULT ComServeClassObject(const TGUID& requested, const TGUID& served, IClassFactory& factory, const TGUID& iid,
                            void** out);

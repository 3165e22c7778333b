// The component shell: one class, ISondelServer, and the four exports.
#include <QDebug>

#include "outside/logging_engine/loggingengine.h"
#include "platform/ansi.h"
#include "platform/comserver.h"
#include "outside/logging_engine/sondelloggerengine_tlb.h"

namespace {
// Module state shared by the class factory and DllCanUnloadNow.
TComModuleState gModule;

class TSondelLoggerEngineObject final : public ISondelServer, public TComObjectBase {
 public:
  explicit TSondelLoggerEngineObject(TComModuleState& module) : TComObjectBase(module) {}

  // IUnknown and the server interface yield the same pointer, and a successful query adds a
  // reference as COM requires; any other interface gets null and E_NOINTERFACE.
  HRESULT QueryInterface(const TGUID& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISondelServer) {
      *out = static_cast<ISondelServer*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return DoAddRef(); }
  uint32_t Release() override { return DoRelease(); }

  // The engine's error text is only logged; the caller sees E_FAIL.
  HRESULT StartServer() override {
    QString error;
    if (fEngine.Start(error)) return S_OK;
    qWarning().noquote() << "Logging engine:" << error;
    return E_FAIL;
  }
  HRESULT StopServer() override {
    fEngine.Stop();
    return S_OK;
  }
  HRESULT SetServiceVersion(const char* version) override {
    // A null string is refused with E_POINTER; otherwise its bytes are read as ANSI text.
    if (!version) return E_POINTER;
    fEngine.SetServiceVersion(FromAnsi(QByteArray(version)));
    return S_OK;
  }
  HRESULT SetEngineVersion(const char* version) override {
    if (!version) return E_POINTER;
    fEngine.SetEngineVersion(FromAnsi(QByteArray(version)));
    return S_OK;
  }

 private:
  // Each COM object owns its own engine, which lives as long as the object.
  TSondelLoggerEngine fEngine;
};

TComClassFactory<TSondelLoggerEngineObject> gFactory(gModule);
}  // namespace

SONDEL_COM_EXPORT HRESULT DllGetClassObject(const TGUID& clsid, const TGUID& iid, void** out) {
  // Passes the requested class id, together with this module's one class id and its factory, to
  // ComServeClassObject.
  return ComServeClassObject(clsid, CLASS_SondelLoggerEngine, gFactory, iid, out);
}

SONDEL_COM_EXPORT HRESULT DllCanUnloadNow() { return gModule.CanUnloadNow(); }

SONDEL_COM_EXPORT HRESULT DllRegisterServer() {
  // The module path is looked up from the address of this export, so the registration names the
  // file that contains it.
  return ComRegisterClass(CLASS_SondelLoggerEngine, QStringLiteral("Sondel Logger Engine"),
                          ComModulePath(reinterpret_cast<void*>(&DllRegisterServer)), QStringLiteral("Both"),
                          QStringLiteral("SondelLoggerEngine.SondelServer"), nullptr, QString());
}

SONDEL_COM_EXPORT HRESULT DllUnregisterServer() {
  return ComUnregisterClass(CLASS_SondelLoggerEngine, QStringLiteral("SondelLoggerEngine.SondelServer"));
}

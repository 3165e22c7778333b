// The engine library's component shell: the Velquist class behind IVelquist,
// its multi-instance class factory and the four exports.
#include "engine/rfalarmgatebridge.h"
#include "engine/velquistengine_tlb.h"

#include "common/sondelsettings.h"
#include "platform/comserver.h"

#include <memory>

// The one bridge of the process, absent until the first Start.
TRFAlarmGateBridge* CoreAlarmGateServer = nullptr;

namespace {

// Shared with the factory and each TVelquist; DllCanUnloadNow answers from it.
TComModuleState gModule;

// The library carries its own settings store, created when it is loaded.
struct TEngineUnits {
  std::unique_ptr<TSondelSettingsScope> Settings;
  TEngineUnits() {
    // Only when no settings store exists yet, so one already made in the process stays the only
    // one.
    if (!gSondelSettings) Settings = std::make_unique<TSondelSettingsScope>();
  }
} gEngineUnits;

class TVelquist final : public IVelquist, public TComObjectBase {
 public:
  explicit TVelquist(TComModuleState& aModule) : TComObjectBase(aModule) {}

  // Hands out only IUnknown and IVelquist, both as the IVelquist pointer, adding a reference for
  // the caller.
  HRESULT QueryInterface(const TGUID& aIID, void** aOut) override {
    if (!aOut) return E_POINTER;
    if (aIID == IID_IUnknown || aIID == IID_IVelquist) {
      *aOut = static_cast<IVelquist*>(this);
      AddRef();
      return S_OK;
    }
    *aOut = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return DoAddRef(); }
  uint32_t Release() override { return DoRelease(); }

  HRESULT Start() override {
    // Created on the first Start and shared by every Velquist object of the process through this
    // one global.
    if (!CoreAlarmGateServer) CoreAlarmGateServer = new TRFAlarmGateBridge();
    // Starting again restarts the same bridge, which does nothing unless alarm-gate mode is set.
    CoreAlarmGateServer->Start();
    return S_OK;
  }

  HRESULT Stop() override {
    if (CoreAlarmGateServer) {
      // The bridge is deleted, so a later Start builds a fresh one; a Stop from any instance ends
      // it for all.
      CoreAlarmGateServer->Stop();
      delete CoreAlarmGateServer;
      CoreAlarmGateServer = nullptr;
    }
    return S_OK;
  }
};

// Multi-instance: every creation request gets a new object.
TComClassFactory<TVelquist> gFactory(gModule);

// Passes an address inside this library so ComModulePath can locate the library's own file.
QString LibraryPath() { return ComModulePath(reinterpret_cast<void*>(&LibraryPath)); }

}  // namespace

SONDEL_COM_EXPORT HRESULT DllGetClassObject(const TGUID& aCLSID, const TGUID& aIID, void** aOut) {
  // Serves only CLSID_Velquist, through the multi-instance factory.
  return ComServeClassObject(aCLSID, CLSID_Velquist, gFactory, aIID, aOut);
}

SONDEL_COM_EXPORT HRESULT DllCanUnloadNow() { return gModule.CanUnloadNow(); }

SONDEL_COM_EXPORT HRESULT DllRegisterServer() {
  const QString path = LibraryPath();
  // The class is registered first; its failure returns before the type library is touched.
  if (FAILED(ComRegisterClass(CLSID_Velquist, QStringLiteral("Velquist"), path, QStringLiteral("Apartment"),
                              QString::fromLatin1(kVelquistProgId), &LIBID_VelquistEngine,
                              QString::fromLatin1(kVelquistTypeLibVersion))))
    return SELFREG_E_CLASS;
  if (FAILED(ComRegisterTypeLib(LIBID_VelquistEngine, QString::fromLatin1(kVelquistTypeLibVersion),
                                QStringLiteral("VelquistEngine Library"), path)))
    return SELFREG_E_TYPELIB;
  return S_OK;
}

SONDEL_COM_EXPORT HRESULT DllUnregisterServer() {
  // Both removals run even when the first fails; the class error, if any, wins over the
  // type-library one.
  const HRESULT a = ComUnregisterClass(CLSID_Velquist, QString::fromLatin1(kVelquistProgId));
  const HRESULT b = ComUnregisterTypeLib(LIBID_VelquistEngine, QString::fromLatin1(kVelquistTypeLibVersion));
  return FAILED(a) ? a : b;
}

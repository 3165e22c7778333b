/*
 * Creates component objects by class identifier. CoCreateInstance asks CoGetClassObject for the
 * class factory. CoGetClassObject reads the library path registered under the class's
 * InprocServer32 key, then has LoadClassObjectEntry check, load and resolve DllGetClassObject, and
 * calls it. Loaded libraries are kept in a process-wide map under a mutex and are never unloaded.
 * Both public calls turn an exception escaping library code into E_FAIL and a success with a null
 * result into E_POINTER, and they leave *out null whenever they fail.
 */
#include <map>
#include <memory>
#include <mutex>

#include <QFileInfo>
#include <QLibrary>

#include "platform/com.h"
#include "platform/librarytrust.h"
#include "platform/registry.h"

namespace {
// Component libraries stay loaded once used: objects handed out may live as
// long as the process, and unloading under them would crash.
std::mutex gLibrariesMutex;
// Keyed by canonical path, so one library reached through different links or relative names is
// loaded once.
std::map<QString, std::unique_ptr<QLibrary>> gLibraries;

// The checks run in order: existence, then trust, then load. Existence and trust are checked
// outside the lock, and each failure has its own code.
HRESULT LoadClassObjectEntry(const QString& path, TDllGetClassObject& entry) {
  if (!QFileInfo::exists(path)) return CO_E_DLLNOTFOUND;
  QString why;
  if (!CheckTrustedLibrary(path, &why)) {
    qWarning("com: %s", qPrintable(why));
    return E_ACCESSDENIED;
  }
  // Every caller naming the same file by another path shares one map entry.
  const QString key = QFileInfo(path).canonicalFilePath();
  std::lock_guard<std::mutex> guard(gLibrariesMutex);
  auto it = gLibraries.find(key);
  if (it == gLibraries.end()) {
    auto lib = std::make_unique<QLibrary>(key);
    if (!lib->load()) {
      qWarning("com: cannot load %s: %s", qPrintable(key), qPrintable(lib->errorString()));
      return CO_E_ERRORINDLL;
    }
    it = gLibraries.emplace(key, std::move(lib)).first;
  }
  // A library that loads but lacks DllGetClassObject stays in the map and gives CO_E_ERRORINDLL on
  // every later request.
  entry = reinterpret_cast<TDllGetClassObject>(it->second->resolve("DllGetClassObject"));
  return entry ? S_OK : CO_E_ERRORINDLL;
}
}  // namespace

QString ComClassLibraryPath(const TGUID& clsid) {
  TRegistry reg(THive::ClassesRoot);
  if (!reg.OpenKeyReadOnly(QStringLiteral("\\CLSID\\") + clsid.ToString() + QStringLiteral("\\InprocServer32")))
    return QString();
  return reg.ReadString(QString());
}

HRESULT CoGetClassObject(const TGUID& clsid, const TGUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const QString path = ComClassLibraryPath(clsid);
  if (path.isEmpty()) return REGDB_E_CLASSNOTREG;
  TDllGetClassObject entry = nullptr;
  HRESULT hr = LoadClassObjectEntry(path, entry);
  if (FAILED(hr)) return hr;
  // Library code may throw, and the exception is not allowed to unwind into the caller.
  try {
    hr = entry(clsid, iid, out);
  } catch (...) {
    hr = E_FAIL;
  }
  // A success that hands back no pointer is reported as E_POINTER rather than passed on as a null
  // object.
  if (FAILED(hr))
    *out = nullptr;
  else if (!*out)
    hr = E_POINTER;
  return hr;
}

HRESULT CoCreateInstance(const TGUID& clsid, const TGUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IClassFactory> factory;
  // PutVoid lets the library write the factory's reference straight into the ComPtr, which
  // releases it when this function returns.
  HRESULT hr = CoGetClassObject(clsid, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  try {
    // A null outer object: these factories are never asked to aggregate.
    hr = factory->CreateInstance(nullptr, iid, out);
  } catch (...) {
    hr = E_FAIL;
  }
  if (FAILED(hr))
    *out = nullptr;
  else if (!*out)
    hr = E_POINTER;
  return hr;
}

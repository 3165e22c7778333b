/*
 * Writes and removes class and type-library registration keys under the classes root through
 * TRegistry. Each function chains its writes with &&, so the first failed step skips the rest and
 * returns SELFREG_E_CLASS or SELFREG_E_TYPELIB. Keys written before that failure are left in
 * place. The unregister functions treat a key that is already missing as success.
 */
#include "platform/com.h"
#include "platform/registry.h"

namespace {
QString ClassKey(const TGUID& clsid) { return QStringLiteral("\\CLSID\\") + clsid.ToString(); }

// OpenKey with true creates the key when missing. The unnamed default value is then written, and
// the key stays open for later named writes.
bool WriteDefault(TRegistry& reg, const QString& key, const QString& value) {
  return reg.OpenKey(key, true) && reg.WriteString(QString(), value);
}

// Program identifiers become key names: no separators, no blanks.
bool ValidProgId(const QString& progId) {
  // Accepts a name with no backslash, not blank after trimming, and at most 39 characters long.
  return !progId.contains(QLatin1Char('\\')) && !progId.trimmed().isEmpty() && progId.size() <= 39;
}
}  // namespace

HRESULT ComRegisterClass(const TGUID& clsid, const QString& description, const QString& libraryPath,
                         const QString& threadingModel, const QString& progId, const TGUID* typeLib,
                         const QString& typeLibVersion) {
  // An empty progId means no program identifier is written. A non-empty invalid one rejects the
  // whole call before anything is written.
  if (clsid.IsNull() || libraryPath.isEmpty() || (!progId.isEmpty() && !ValidProgId(progId))) return E_INVALIDARG;
  TRegistry reg(THive::ClassesRoot);
  const QString key = ClassKey(clsid);
  bool ok =
      WriteDefault(reg, key, description) && WriteDefault(reg, key + QStringLiteral("\\InprocServer32"), libraryPath);
  // This writes into the key left open by the previous WriteDefault, InprocServer32, so the two
  // steps must stay in this order.
  if (ok && !threadingModel.isEmpty()) ok = reg.WriteString(QStringLiteral("ThreadingModel"), threadingModel);
  // Three writes link both ways: the class's ProgID subkey names the identifier, and the
  // identifier's key holds the description plus a CLSID subkey pointing back.
  if (ok && !progId.isEmpty())
    ok = WriteDefault(reg, key + QStringLiteral("\\ProgID"), progId) &&
         WriteDefault(reg, QLatin1Char('\\') + progId, description) &&
         WriteDefault(reg, QLatin1Char('\\') + progId + QStringLiteral("\\CLSID"), clsid.ToString());
  if (ok && typeLib) {
    ok = WriteDefault(reg, key + QStringLiteral("\\TypeLib"), typeLib->ToString());
    if (ok && !typeLibVersion.isEmpty()) ok = WriteDefault(reg, key + QStringLiteral("\\Version"), typeLibVersion);
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT ComUnregisterClass(const TGUID& clsid, const QString& progId) {
  if (clsid.IsNull()) return E_INVALIDARG;
  TRegistry reg(THive::ClassesRoot);
  bool ok = true;
  // A class key that is not there counts as already removed.
  if (reg.KeyExists(ClassKey(clsid))) ok = reg.DeleteKey(ClassKey(clsid));
  if (!progId.isEmpty() && ValidProgId(progId)) {
    // Leave a program identifier that another class has taken over.
    const QString progKey = QLatin1Char('\\') + progId;
    TGUID named;
    // The identifier key is deleted only if its CLSID value parses and equals this class. A
    // missing, unreadable or foreign value leaves it alone.
    if (reg.OpenKeyReadOnly(progKey + QStringLiteral("\\CLSID")) &&
        TGUID::FromString(reg.ReadString(QString()), named) && named == clsid) {
      reg.CloseKey();
      // The delete runs even if removing the class key failed, and either failure makes the result
      // SELFREG_E_CLASS.
      ok = reg.DeleteKey(progKey) && ok;
    }
    reg.CloseKey();
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT ComRegisterTypeLib(const TGUID& typeLib, const QString& version, const QString& helpText,
                           const QString& libraryPath) {
  // The version becomes a single key name, so a backslash would split it into nested keys and is
  // refused.
  if (typeLib.IsNull() || version.isEmpty() || version.contains(QLatin1Char('\\'))) return E_INVALIDARG;
  TRegistry reg(THive::ClassesRoot);
  const QString key = QStringLiteral("\\TypeLib\\") + typeLib.ToString() + QLatin1Char('\\') + version;
  const bool ok =
      WriteDefault(reg, key, helpText) && WriteDefault(reg, key + QStringLiteral("\\0\\linux"), libraryPath);
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT ComUnregisterTypeLib(const TGUID& typeLib, const QString& version) {
  if (typeLib.IsNull() || version.isEmpty() || version.contains(QLatin1Char('\\'))) return E_INVALIDARG;
  TRegistry reg(THive::ClassesRoot);
  const QString libKey = QStringLiteral("\\TypeLib\\") + typeLib.ToString();
  bool ok = true;
  // A version that is not registered is not an error; the library key may still be cleaned up
  // below.
  if (reg.KeyExists(libKey + QLatin1Char('\\') + version)) ok = reg.DeleteKey(libKey + QLatin1Char('\\') + version);
  // Drop the library key once no version is left under it.
  if (ok && reg.OpenKeyReadOnly(libKey) && reg.GetKeyNames().isEmpty()) {
    // The key opened for listing is closed before the library key itself is deleted.
    reg.CloseKey();
    ok = reg.DeleteKey(libKey);
  }
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

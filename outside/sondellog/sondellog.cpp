/*
 * Provides an in-process component class whose object keeps named logs. OpenLog checks that a file
 * can be opened for appending and maps the log name to its path. LogText reopens that file for
 * each line and appends a time stamp and the text. The exported functions hand out the class
 * factory, answer unload checks and register or unregister the class.
 */
#include "outside/sondellog/sondellog.h"

#include "platform/comserver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

TComModuleState gModule;

class TSondelLog final : public ISondelLog, public TComObjectBase {
 public:
  explicit TSondelLog(TComModuleState& aModule) : TComObjectBase(aModule) {}

  HRESULT QueryInterface(const TGUID& aIID, void** aOut) override {
    if (!aOut) return E_POINTER;
    // Both interface identifiers yield the same pointer, with a reference added for the caller.
    if (aIID == IID_IUnknown || aIID == IID_ISondelLog) {
      *aOut = static_cast<ISondelLog*>(this);
      AddRef();
      return S_OK;
    }
    *aOut = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return DoAddRef(); }
  uint32_t Release() override { return DoRelease(); }

  HRESULT OpenLog(const char* aLogName, const char* aFilePath) override {
    if (!aLogName || !aFilePath || !*aFilePath) return E_INVALIDARG;
    const QString path = QString::fromLocal8Bit(aFilePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::Append)) return E_FAIL;
    // Reopening a name replaces its path, and later lines go to the new file.
    fLogs.insert(QString::fromLatin1(aLogName), path);
    return S_OK;
  }

  HRESULT LogText(const char* aLogName, const char* aText) override {
    if (!aLogName || !aText) return E_INVALIDARG;
    const auto it = fLogs.constFind(QString::fromLatin1(aLogName));
    if (it == fLogs.constEnd()) return S_FALSE;
    // No file stays open between calls, so each line costs an open and a close.
    QFile file(*it);
    if (!file.open(QIODevice::Append)) return E_FAIL;
    QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toLatin1();
    line += aText;
    line += '\n';
    // A short write counts as failure.
    return file.write(line) == line.size() ? S_OK : E_FAIL;
  }

 private:
  QHash<QString, QString> fLogs;
};

TComClassFactory<TSondelLog> gFactory(gModule);

// Locates the library file from the address of one of its own functions.
QString LibraryPath() { return ComModulePath(reinterpret_cast<void*>(&LibraryPath)); }

const QString kProgId = QStringLiteral("SondelUtility.SondelLog");

}  // namespace

SONDEL_COM_EXPORT HRESULT DllGetClassObject(const TGUID& aCLSID, const TGUID& aIID, void** aOut) {
  return ComServeClassObject(aCLSID, CLSID_SondelLog, gFactory, aIID, aOut);
}

SONDEL_COM_EXPORT HRESULT DllCanUnloadNow() { return gModule.CanUnloadNow(); }

SONDEL_COM_EXPORT HRESULT DllRegisterServer() {
  // Any failure to register is reported as SELFREG_E_CLASS.
  return FAILED(ComRegisterClass(CLSID_SondelLog, QStringLiteral("SondelLog"), LibraryPath(),
                                 QStringLiteral("Apartment"), kProgId, nullptr, QString()))
             ? SELFREG_E_CLASS
             : S_OK;
}

SONDEL_COM_EXPORT HRESULT DllUnregisterServer() { return ComUnregisterClass(CLSID_SondelLog, kProgId); }

// sondel-regsvr [-u] [-s] LIBRARY: registers (or with -u unregisters) a
// component library by calling its DllRegisterServer (DllUnregisterServer).
// Exit codes: 0 done, 1 bad arguments, 3 library not loadable,
// 4 entry point missing, 5 the library reported a failure.
#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QString>

#include "platform/com.h"

namespace {
enum Exit { kOk = 0, kUsage = 1, kLoadFailed = 3, kNoEntry = 4, kCallFailed = 5 };

void Print(FILE* to, const QString& text) { std::fprintf(to, "%s\n", text.toLocal8Bit().constData()); }

int Usage() {
  Print(stderr, QStringLiteral("usage: sondel-regsvr [-u] [-s] LIBRARY\n"
                               "  -u  unregister (calls DllUnregisterServer)\n"
                               "  -s  silent: print nothing on success"));
  return kUsage;
}
}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  QString library;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const QString opt = arg.toLower();
    if (opt == QLatin1String("-u") || opt == QLatin1String("/u"))
      unregister = true;
    else if (opt == QLatin1String("-s") || opt == QLatin1String("/s"))
      silent = true;
    else if (opt == QLatin1String("-h") || opt == QLatin1String("--help"))
      return Usage(), kOk;
    else if (arg.startsWith(QLatin1Char('-')) || !library.isEmpty())
      return Usage();
    else
      library = arg;
  }
  if (library.isEmpty()) return Usage();

  // A bare name is taken from the current folder, not the library search path.
  const QString path = QFileInfo(library).absoluteFilePath();
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  QLibrary lib(path);
  if (!QFileInfo::exists(path) || !lib.load()) {
    Print(stderr, QStringLiteral("sondel-regsvr: cannot load %1: %2")
                      .arg(library, QFileInfo::exists(path) ? lib.errorString() : QStringLiteral("no such file")));
    return kLoadFailed;
  }
  auto entry = reinterpret_cast<TDllRegisterServer>(lib.resolve(entryName));
  if (!entry) {
    Print(stderr, QStringLiteral("sondel-regsvr: %1 was loaded, but the %2 entry point was not found")
                      .arg(library, QLatin1String(entryName)));
    return kNoEntry;
  }
  const HRESULT hr = entry();
  if (FAILED(hr)) {
    Print(
        stderr,
        QStringLiteral("sondel-regsvr: %1 in %2 failed: %3").arg(QLatin1String(entryName), library, ComErrorText(hr)));
    return kCallFailed;
  }
  if (!silent) Print(stdout, QStringLiteral("%1 in %2 succeeded.").arg(QLatin1String(entryName), library));
  return kOk;
}

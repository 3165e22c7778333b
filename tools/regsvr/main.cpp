// sondel-regsvr [-u] [-s] LIBRARY: registers (or with -u unregisters) a
// component library by calling its DllRegisterServer (DllUnregisterServer).
// Exit codes: 0 done, 2 bad arguments, 3 library not loadable,
// 4 entry point missing, 5 the library reported a failure, 6 not allowed
// (the component registry is root's, or the library could be changed by
// others).
#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QString>

#include "common/programinfo.h"
#include "platform/com.h"
#include "platform/librarytrust.h"
#include "platform/storefolder.h"

namespace {
enum Exit { kOk = 0, kLoadFailed = 3, kNoEntry = 4, kCallFailed = 5, kNotAllowed = 6 };

void Print(FILE* to, const QString& text) { std::fprintf(to, "%s\n", text.toLocal8Bit().constData()); }

const char kUsage[] =
    "usage: sondel-regsvr [-u] [-s] LIBRARY\n"
    "  -u  unregister (calls DllUnregisterServer)\n"
    "  -s  silent: print nothing on success\n"
    "exit status: 0 done, 2 bad arguments, 3 library not loadable, 4 entry point missing,\n"
    "             5 the library reported a failure, 6 not allowed: only root changes the\n"
    "             component registry, and only libraries that no one else may change\n"
    "             (file and every folder above owned by root, not group- or world-writable)\n";

// Whether this user may change the component registry: root's own folder,
// or a layout of one's own (SONDEL_REGISTRY_DIR).
bool MayChangeRegistry(QString& why) {
  const QString folder = ClassesStoreFolder();
  const bool ownLayout = !qEnvironmentVariableIsEmpty("SONDEL_REGISTRY_DIR");
  const bool exists = QFileInfo::exists(folder);
  if ((!ownLayout && ::geteuid() != 0) ||
      (exists && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)) {
    why = ClassesWriteRefused(folder);
    return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  bool unregister = false, silent = false;
  QString library;
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const QString program = QStringLiteral("sondel-regsvr");
  if (AnswerHelpOrVersion(args, program, QString::fromLatin1(kUsage))) return kOk;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    const QString opt = arg.toLower();
    if (opt == QLatin1String("-u") || opt == QLatin1String("/u"))
      unregister = true;
    else if (opt == QLatin1String("-s") || opt == QLatin1String("/s"))
      silent = true;
    else if (arg.startsWith(QLatin1Char('-')))
      return UsageError(program, QStringLiteral("unknown option ") + arg);
    else if (!library.isEmpty())
      return UsageError(program, QStringLiteral("one library only: ") + arg);
    else
      library = arg;
  }
  if (library.isEmpty()) return UsageError(program, QStringLiteral("no library given"));

  // A bare name is taken from the current folder, not the library search path.
  const QString path = QFileInfo(library).absoluteFilePath();
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  QString why;
  if (!MayChangeRegistry(why)) {
    Print(stderr, QStringLiteral("sondel-regsvr: ") + why);
    return kNotAllowed;
  }
  // What is registered here is loaded later, also by root: a library others
  // could change is refused now, by name, not only when it is loaded.
  if (QFileInfo::exists(path) && !CheckTrustedLibrary(path, &why)) {
    Print(stderr, QStringLiteral("sondel-regsvr: ") + why);
    return kNotAllowed;
  }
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

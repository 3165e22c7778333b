/*
 * Decides whether a component library file may be loaded. It resolves the path, then walks from
 * the file up to "/", checking each entry with lstat: the file must be a regular file and each
 * ancestor a folder. Each must be owned by root, or by the effective user when that is not root,
 * and none may be writable by group or others. The first entry that fails is named in the refusal.
 */
#include "platform/librarytrust.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool TrustedOwner(uid_t owner) {
  const uid_t self = ::geteuid();
  // Under euid 0, only root-owned entries pass; otherwise root or the effective user passes.
  return owner == 0 || (self != 0 && owner == self);
}

QString Refused(const QString& library, const QString& path, const QString& why) {
  return QStringLiteral("refusing to load the component library %1: %2 %3").arg(library, path, why);
}
}  // namespace

bool CheckTrustedLibrary(const QString& path, QString* error) {
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  // Links resolved: the file loaded is the one checked, and every folder on
  // its way cannot be changed under it.
  const QString real = QFileInfo(path).canonicalFilePath();
  if (real.isEmpty()) return fail(QStringLiteral("the component library %1 does not exist").arg(path));
  QString at = real;
  bool first = true;
  for (;;) {
    struct stat st {};
    if (::lstat(QFile::encodeName(at).constData(), &st) != 0)
      return fail(Refused(path, at, QStringLiteral("cannot be examined")));
    if (first && !S_ISREG(st.st_mode)) return fail(Refused(path, at, QStringLiteral("is not a regular file")));
    if (!first && !S_ISDIR(st.st_mode)) return fail(Refused(path, at, QStringLiteral("is not a folder")));
    if (!TrustedOwner(st.st_uid))
      return fail(Refused(path, at,
                          ::geteuid() == 0 ? QStringLiteral("is not owned by root")
                                           : QStringLiteral("is owned neither by root nor by this user")));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
      return fail(Refused(path, at, QStringLiteral("may be changed by other users (writable by group or others)")));
    // The walk ends only once "/" itself has passed every check. For example, /usr/lib/x.so checks
    // /usr/lib/x.so, then /usr/lib, then /usr, then "/".
    if (at == QLatin1String("/")) return true;
    at = QFileInfo(at).absolutePath();
    first = false;
  }
}

/*
 * Locates the machine and classes stores, prepares the store folder and words refused writes for
 * the operator. Both folder functions yield $SONDEL_REGISTRY_DIR when it is set and non-empty.
 * PrepareStoreFolder creates a missing folder and, for the shared store, gives it the group and
 * set-group-ID mode through a descriptor. Any refusal goes through StoreWriteRefused, which adds
 * the group advice only when rights, not a broken path, are in the way.
 */
#include "platform/storefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString UserName() {
  const passwd* pw = ::getpwuid(::geteuid());
  // Without a passwd entry for the effective uid, the literal "USER" stands in the adduser hint.
  return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("USER");
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool MayWrite(const QString& path) { return ::access(QFile::encodeName(path).constData(), W_OK) == 0; }

// Whether rights, not a broken path, keep this user from writing there: the
// nearest existing folder (or the file) refuses writing.
bool LacksRights(const QString& path) {
  // Walks up to the nearest existing ancestor, and a path that is its own parent stops the walk;
  // for example, a missing /var/lib/sondel/registry tests /var/lib/sondel, then /var/lib.
  QFileInfo at(path);
  while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) at = QFileInfo(at.absolutePath());
  return at.exists() && (at.isDir() || at.isFile()) && !MayWrite(at.absoluteFilePath());
}
}  // namespace

QString MachineStoreFolder() {
  const QString dir = qEnvironmentVariable("SONDEL_REGISTRY_DIR");
  return dir.isEmpty() ? QString::fromLatin1(kMachineStoreFolder) : dir;
}

QString ClassesStoreFolder() {
  const QString dir = qEnvironmentVariable("SONDEL_REGISTRY_DIR");
  return dir.isEmpty() ? QString::fromLatin1(kClassesStoreFolder) : dir;
}

QString ClassesWriteRefused(const QString& folder) {
  return QStringLiteral(
             "Cannot change the component registry in %1: only root may register or unregister components "
             "(run the command with sudo).")
      .arg(folder);
}

QString StoreWriteRefused(const QString& folder, const QString& why, bool shared, const QString& path) {
  QString text = QStringLiteral("Cannot change the settings in %1: %2.").arg(folder, why);
  if (shared && (LacksRights(folder) || (!path.isEmpty() && QFileInfo::exists(path) && !MayWrite(path))))
    text += QStringLiteral(
                " The machine settings may be changed only by members of the group \"%1\": ask an administrator "
                "to run \"adduser %2 %1\", then log in again.")
                .arg(QString::fromLatin1(kMachineStoreGroup), UserName());
  return text;
}

bool PrepareStoreFolder(const QString& folder, bool shared, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = StoreWriteRefused(folder, why, shared);
    return false;
  };
  const QFileInfo info(folder);
  if (info.exists() && !info.isDir()) return fail(QStringLiteral("it is not a folder"));
  if (!info.exists()) {
    // mkpath also makes missing parents, but only the last folder gets the group and mode below.
    if (!QDir().mkpath(folder)) return fail(QStringLiteral("the folder cannot be created"));
    // Through the folder just made, never a link put in its place.
    const int fd =
        shared ? ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd >= 0) {
      // The group may write; new files take the folder's group (set-group-ID).
      if (const group* g = ::getgrnam(kMachineStoreGroup)) {
        // An unknown group or a failed chown leaves the folder as made; the access check at the
        // end decides.
        [[maybe_unused]] const int rc = ::fchown(fd, uid_t(-1), g->gr_gid);
      }
      ::fchmod(fd, 02775);
      ::close(fd);
    }
  }
  // Needs both writing and searching, also for a folder that already existed; the errno of
  // access() becomes the reason.
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) return fail(ErrnoText(errno));
  return true;
}

void ShareStoreFile(int fd, bool shared) { ::fchmod(fd, shared ? 0664 : 0644); }

/*
 * Classifies the drive under a folder by reading a Linux mountinfo table. It picks the longest
 * mount point that contains the folder's nearest existing ancestor, then maps that mount's
 * filesystem type or source device to a TDriveKind. For block devices it walks sysfs to find a
 * removable flag. The table path is a settable static, so tests can substitute a file before
 * calling DriveKindOf. TestDirectory separately probes create and delete rights with a temporary
 * file.
 */
#include "desktop/ui/pages/localdisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
QString& MountTable() {
  static QString path = QStringLiteral("/proc/self/mountinfo");
  return path;
}

// mountinfo escapes blanks and the like as \ooo.
QString Unescape(const QByteArray& field) {
  QByteArray out;
  for (int i = 0; i < field.size(); ++i) {
    // Three digits must follow the backslash: "\040" is octal 40, decimal 32, a space. A backslash
    // too near the end, or followed by non-octal digits, is copied unchanged.
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int c = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += char(c);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return QString::fromUtf8(out);
}

struct TMount {
  QString point, type, source;
};

bool IsRemovableDevice(const QString& source) {
  // /dev/sdb1 -> /sys/class/block/sdb1, whose parent disk carries "removable".
  const QString name = QFileInfo(source).canonicalFilePath().section(QLatin1Char('/'), -1);
  if (name.isEmpty()) return false;
  // Climbs the parents of the sysfs path, since a partition's directory lies inside its disk's,
  // until a "removable" file opens; the loop stops before "/".
  for (QString dir = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath(); dir.size() > 1;
       dir = QFileInfo(dir).path()) {
    QFile flag(dir + QStringLiteral("/removable"));
    if (flag.open(QIODevice::ReadOnly)) return flag.readAll().trimmed() == "1";
  }
  return false;
}
}  // namespace

void SetMountInfoPath(const QString& path) { MountTable() = path; }
QString MountInfoPath() { return MountTable(); }

TDriveKind DriveKindOf(const QString& folder) {
  QString text = folder.trimmed();
  if (text.isEmpty()) return dkNoRoot;
  // Windows share names and SMB addresses are network drives before any lookup.
  if (text.startsWith(QLatin1String("\\\\")) || text.startsWith(QLatin1String("//")) ||
      text.startsWith(QLatin1String("smb://"), Qt::CaseInsensitive))
    return dkRemote;
  text.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A relative path cannot be matched to any mount point.
  if (!QDir::isAbsolutePath(text)) return dkUnknown;
  // A folder still to be made lies on the mount of its nearest existing parent.
  QString path = QDir::cleanPath(text);
  while (!QFileInfo::exists(path) && path != QLatin1String("/")) path = QFileInfo(path).path();
  // Symlinks are resolved so the path compares against real mount points; if resolving fails, the
  // cleaned path is kept.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (!canonical.isEmpty()) path = canonical;

  QFile table(MountTable());
  if (!table.open(QIODevice::ReadOnly)) return dkUnknown;
  TMount best;
  for (const QByteArray& line : table.readAll().split('\n')) {
    // id parent major:minor root point options [optional...] - type source super-options
    const QList<QByteArray> f = line.split(' ');
    const int dash = f.indexOf("-");
    // Needs the mount point at index 4, the "-" separator at index 5 or later, and type and source
    // after it; empty or malformed lines, such as the piece after the final newline, are skipped.
    if (f.size() < 5 || dash < 5 || dash + 2 >= f.size()) continue;
    TMount m{Unescape(f[4]), QString::fromLatin1(f[dash + 1]), Unescape(f[dash + 2])};
    // For /mnt/data/x, both "/" and /mnt/data hold, but /mnt/dat does not, because a following
    // slash is required.
    const bool holds = m.point == QLatin1String("/") || path == m.point || path.startsWith(m.point + QLatin1Char('/'));
    if (holds && m.point.size() >= best.point.size()) best = m;  // the last of equal points covers the others
  }
  if (best.point.isEmpty()) return dkUnknown;
  static const QSet<QString> kNetwork = {QStringLiteral("nfs"),         QStringLiteral("nfs4"),
                                         QStringLiteral("cifs"),        QStringLiteral("smb3"),
                                         QStringLiteral("smbfs"),       QStringLiteral("sshfs"),
                                         QStringLiteral("fuse.sshfs"),  QStringLiteral("9p"),
                                         QStringLiteral("afs"),         QStringLiteral("ceph"),
                                         QStringLiteral("glusterfs"),   QStringLiteral("fuse.glusterfs"),
                                         QStringLiteral("davfs"),       QStringLiteral("fuse.davfs2"),
                                         QStringLiteral("ncpfs"),       QStringLiteral("lustre"),
                                         QStringLiteral("fuse.rclone"), QStringLiteral("fuse.s3fs"),
                                         QStringLiteral("virtiofs"),    QStringLiteral("fuse.gvfsd-fuse")};
  static const QSet<QString> kLocalWithoutDevice = {QStringLiteral("zfs"), QStringLiteral("overlay"),
                                                    QStringLiteral("bcachefs")};
  // Order decides: network types first, then optical, then RAM, then any /dev source by its
  // removable flag, then device-less local filesystems; anything else is unknown.
  if (kNetwork.contains(best.type)) return dkRemote;
  if (best.type == QLatin1String("iso9660") || best.type == QLatin1String("udf")) return dkCDRom;
  if (best.type == QLatin1String("tmpfs") || best.type == QLatin1String("ramfs")) return dkRamDisk;
  if (best.source.startsWith(QLatin1String("/dev/"))) return IsRemovableDevice(best.source) ? dkRemovable : dkFixed;
  if (kLocalWithoutDevice.contains(best.type)) return dkFixed;
  return dkUnknown;
}

bool TestDirectory(const QString& folder, QString& reasons) {
  reasons.clear();
  bool passed = true;
  QString probePath = folder;
  // Either separator already at the end is accepted, so no second one is added.
  if (!probePath.endsWith(QLatin1Char('/')) && !probePath.endsWith(QLatin1Char('\\'))) probePath += QLatin1Char('/');
  probePath += QStringLiteral("sondeltest.tmp");
  QFile probe(probePath);
  const QByteArray line = "Testing testing testing\r\n";
  // Creation counts only if the open, the complete write and the flush all succeed; an existing
  // file of the same name is truncated.
  const bool written =
      probe.open(QIODevice::WriteOnly | QIODevice::Truncate) && probe.write(line) == line.size() && probe.flush();
  probe.close();
  if (!written) {
    reasons += QStringLiteral("Cannot create files in this directory\r\n");
    passed = false;
  }
  // Removal is tried even after a failed write, which may have left a partial file, but its
  // failure is reported only when the write succeeded, so a folder that refused creation yields
  // one reason.
  if (!QFile::remove(probePath) && written) {
    reasons += QStringLiteral("Cannot delete files in this directory\r\n");
    passed = false;
  }
  return passed;
}

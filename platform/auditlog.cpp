/*
 * Appends audit entries to the hash-chained trail that auditformat reads. AppendAudit writes the
 * file itself when this process may write the folder. Otherwise it sends the entries as one JSON
 * line over a Unix socket to the logging service and waits for a one-line reply. AppendHere holds
 * a mutex and a lock file, reads only the ends of audit.log, and renames it aside when the month
 * changes. It then writes the new lines with fsync and afterwards replaces audit.head with the
 * last number and hash.
 */
#include "platform/auditlog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/auditformat.h"
#include "platform/storefolder.h"

namespace {
constexpr int kLockWaitMs = 15000;
// A lock file older than this is treated as left behind and may be taken over.
constexpr int kStaleLockMs = 30000;
constexpr int kServiceWaitMs = 5000;

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// The last line of a file and the month of its first, without reading all of it.
struct TTrailEnd {
  QByteArray lastLine;
  QString firstMonth;  // "yyyy-MM" of the first entry, empty for an empty file
};

bool ReadTrailEnd(QFile& file, TTrailEnd& end, QString* error) {
  end = TTrailEnd();
  const qint64 size = file.size();
  if (size == 0) return true;
  if (!file.seek(0)) return Fail(error, file.errorString());
  // The first line (read up to 64 KiB) gives the file's month, used to decide whether to roll
  // over.
  const QByteArray first = file.readLine(64 * 1024);
  end.firstMonth = AuditEntryMonth(first);
  qint64 chunk = 4096;
  for (;;) {
    // The read window grows from 4 KiB by four times each round until it holds a line feed before
    // the last line or reaches the start. For a 10000-byte file whose last line is 5000 bytes, the
    // second round reads from 0.
    const qint64 from = qMax<qint64>(0, size - chunk);
    if (!file.seek(from)) return Fail(error, file.errorString());
    QByteArray tail = file.read(size - from);
    while (tail.endsWith('\n')) tail.chop(1);
    const qsizetype nl = tail.lastIndexOf('\n');
    if (nl >= 0 || from == 0) {
      end.lastLine = tail.mid(nl + 1);
      return true;
    }
    chunk *= 4;
  }
}

// Trail files belong to the folder's owner (the service's user), whoever
// writes them, and only the group may read them.
void KeepFolderOwnership(int fd, const QString& folder) {
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return;
  // Only root can give a file away; other writers keep ownership, but the mode is set to 0640
  // either way.
  if (::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0)
    qWarning("audit trail: cannot hand a new file to the folder's owner");
  ::fchmod(fd, 0640);
}

bool WriteHead(const QString& folder, qint64 seq, const QByteArray& hash, QString* error) {
  // QSaveFile writes a temporary file and renames it on commit, so readers see the old head or the
  // new one, never half of one.
  QSaveFile head(QDir(folder).filePath(QStringLiteral("audit.head")));
  QJsonObject o{{QStringLiteral("seq"), seq}, {QStringLiteral("hash"), QString::fromLatin1(hash)}};
  const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
  if (!head.open(QIODevice::WriteOnly)) return Fail(error, head.errorString());
  KeepFolderOwnership(head.handle(), folder);
  if (head.write(bytes) != bytes.size() || !head.commit()) return Fail(error, head.errorString());
  return true;
}

QJsonObject EntryObject(const TAuditEntry& e, const TAuditActor& actor, const QDateTime& now) {
  QJsonObject o;
  o.insert(QStringLiteral("utc"), now.toUTC().toString(Qt::ISODateWithMs));
  // The local time keeps its offset from UTC in the text.
  o.insert(QStringLiteral("local"), now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
  o.insert(QStringLiteral("user"), actor.user);
  o.insert(QStringLiteral("uid"), actor.uid);
  o.insert(QStringLiteral("pid"), actor.pid);
  o.insert(QStringLiteral("program"), actor.program);
  o.insert(QStringLiteral("event"), e.event);
  if (!e.key.isEmpty()) o.insert(QStringLiteral("key"), e.key);
  if (e.secret) {
    o.insert(QStringLiteral("secret"), true);
  } else {
    if (e.oldValue) o.insert(QStringLiteral("old"), *e.oldValue);
    if (e.newValue) o.insert(QStringLiteral("new"), *e.newValue);
  }
  if (!e.detail.isEmpty()) o.insert(QStringLiteral("detail"), e.detail);
  return o;
}

bool AppendHere(const std::vector<TAuditEntry>& entries, const TAuditActor& actor, QString* error) {
  const QString folder = AuditFolder();
  const QString path = QDir(folder).filePath(QStringLiteral("audit.log"));
  static QMutex gAppenders;
  // The mutex orders threads of this process; the lock file orders separate processes.
  QMutexLocker inProcess(&gAppenders);
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(kStaleLockMs);
  if (!lock.tryLock(kLockWaitMs))
    return Fail(error, QStringLiteral("the audit trail %1 stays locked by another program").arg(path));
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
    return Fail(error, QStringLiteral("the audit trail %1 cannot be written: %2").arg(path, file.errorString()));
  TTrailEnd end;
  if (!ReadTrailEnd(file, end, error)) return false;
  QByteArray prev = AuditHash(end.lastLine);
  qint64 seq = AuditEntrySeq(end.lastLine);
  // An empty audit.log continues from the last rolled line; with none, the chain starts at zeros
  // and number 0.
  if (end.lastLine.isEmpty()) {
    // A fresh file continues the chain of the newest rolled-over month.
    const QByteArray rolled = LastRolledLine(folder);
    prev = AuditHash(rolled);
    seq = AuditEntrySeq(rolled);
  }
  const QDateTime now = QDateTime::currentDateTime();
  const QString month = now.toUTC().toString(QStringLiteral("yyyy-MM"));
  // Both months are UTC months. Renaming is refused if the month's file already exists, so a
  // rolled month is never overwritten; prev and seq were already taken from the old file, so the
  // chain carries on.
  if (!end.firstMonth.isEmpty() && end.firstMonth != month) {
    // A new month: the old file keeps its name with the month it holds.
    file.close();
    const QString aside = QDir(folder).filePath(QStringLiteral("audit-%1.log").arg(end.firstMonth));
    if (QFileInfo::exists(aside) || !QFile::rename(path, aside))
      return Fail(error, QStringLiteral("the audit trail %1 cannot be rolled over to %2").arg(path, aside));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
      return Fail(error, QStringLiteral("the audit trail %1 cannot be written: %2").arg(path, file.errorString()));
  }
  // Also for a trail root made before the folder had its owner: the owner
  // must go on appending once root is done.
  KeepFolderOwnership(file.handle(), folder);
  QByteArray lines;
  for (const TAuditEntry& e : entries) {
    QJsonObject o = EntryObject(e, actor, now);
    // With a last number of 41 and three entries, the new lines get 42, 43 and 44, each chained to
    // the line built just before it.
    o.insert(QStringLiteral("seq"), ++seq);
    o.insert(QStringLiteral("prev"), QString::fromLatin1(prev));
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    prev = AuditHash(line);
    lines += line + '\n';
  }
  // fsync comes before the head is rewritten, so audit.head is replaced only after the lines are
  // on disk.
  if (file.write(lines) != lines.size() || !file.flush() || ::fsync(file.handle()) != 0)
    return Fail(error, QStringLiteral("the audit trail %1 cannot be written: %2").arg(path, file.errorString()));
  file.close();
  return WriteHead(folder, seq, prev, error);
}

bool MayAppendHere() {
  const QString folder = AuditFolder();
  const QFileInfo dir(folder);
  // A missing folder will be created by AppendAuditAs, so what matters then is write access to the
  // folder holding the machine store.
  if (!dir.exists()) {
    // A store moved for a test or a private layout: its owner keeps the trail.
    const QString store = MachineStoreFolder();
    return ::access(QFile::encodeName(QFileInfo(store).absolutePath()).constData(), W_OK) == 0;
  }
  // Creating a file needs write and search access to the folder, and an existing log must itself
  // be writable.
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) return false;
  const QString log = AuditLogPath();
  return !QFileInfo::exists(log) || ::access(QFile::encodeName(log).constData(), W_OK) == 0;
}

bool SendToService(const std::vector<TAuditEntry>& entries, QString* error) {
  const QString socketPath = AuditSocketPath();
  const QByteArray name = QFile::encodeName(socketPath);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero, which the zeroed address provides.
  if (size_t(name.size()) >= sizeof(addr.sun_path))
    return Fail(error, QStringLiteral("the audit socket path %1 is too long").arg(socketPath));
  std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(error, ErrnoText(errno));
  // Five-second timeouts on sending and receiving keep a stalled service from blocking the caller
  // indefinitely.
  timeval tv{kServiceWaitMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  auto close = qScopeGuard([fd] { ::close(fd); });
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return Fail(
        error,
        QStringLiteral("the logging service does not take audit entries at %1 (%2)").arg(socketPath, ErrnoText(errno)));
  QJsonArray list;
  const TAuditActor self = AuditSelf();
  for (const TAuditEntry& e : entries) list.append(AuditEntryToRequest(e));
  QJsonObject request{{QStringLiteral("program"), self.program}, {QStringLiteral("entries"), list}};
  const QByteArray bytes = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; the loop covers partial
    // sends.
    const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return Fail(error, QStringLiteral("the audit entry could not be sent: %1").arg(ErrnoText(errno)));
    sent += n;
  }
  QByteArray reply;
  char buf[512];
  // The reply is one line: "OK", or "ERR " followed by the reason, which is handed back without
  // the prefix.
  while (!reply.contains('\n')) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return Fail(error, QStringLiteral("the logging service did not confirm the audit entry"));
    reply.append(buf, n);
  }
  reply = reply.left(reply.indexOf('\n'));
  if (reply == "OK") return true;
  return Fail(error, QString::fromUtf8(reply.startsWith("ERR ") ? reply.mid(4) : reply));
}
}  // namespace

TAuditActor AuditSelf() {
  TAuditActor a;
  a.uid = ::geteuid();
  a.pid = ::getpid();
  const passwd* pw = ::getpwuid(::geteuid());
  a.user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(a.uid);
  // program_invocation_short_name is the GNU C library's name of the program without its folder.
  a.program = QString::fromLocal8Bit(program_invocation_short_name);
  return a;
}

QString AuditFolder() {
  const QString dir = qEnvironmentVariable("SONDEL_AUDIT_DIR");
  if (!dir.isEmpty()) return dir;
  // By default the trail lives in "audit" beside the machine store, in the folder that contains
  // it.
  return QDir(QFileInfo(MachineStoreFolder()).absolutePath()).filePath(QStringLiteral("audit"));
}

QString AuditLogPath() { return QDir(AuditFolder()).filePath(QStringLiteral("audit.log")); }
QString AuditSocketPath() { return QDir(AuditFolder()).filePath(QStringLiteral("audit.sock")); }

bool AppendAuditAs(const std::vector<TAuditEntry>& entries, const TAuditActor& actor, QString* error) {
  // An empty batch writes nothing and does not touch the folder or the head.
  if (entries.empty()) return true;
  const QString folder = AuditFolder();
  if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
    return Fail(error, QStringLiteral("the audit folder %1 cannot be created").arg(folder));
  return AppendHere(entries, actor, error);
}

bool AppendAudit(const std::vector<TAuditEntry>& entries, QString* error) {
  if (entries.empty()) return true;
  if (MayAppendHere()) return AppendAuditAs(entries, AuditSelf(), error);
  return SendToService(entries, error);
}

/*
 * Keeps each hive as a tree of named keys and typed values, stored in one JSON file that carries a
 * format tag and version. Reads go ReadHiveBytes, then ParseHive, then NodeFromJson. ReadHive
 * falls back to the last good copy when the file is damaged or unreadable. LoadHive keeps the
 * parsed tree per path in gParsed, behind gParsedMutex, and reuses it while the file's bytes are
 * unchanged. UpdateHive holds an in-process mutex and then a lock file. It rereads the hive, runs
 * the caller's change, records an audit diff when the hive is audited, serializes with NodeToJson,
 * and replaces the hive file and then its last good copy. Failed writes are kept in the
 * thread-local gLastWriteError for TakeHiveWriteError.
 */
#include "platform/hivestore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QTemporaryFile>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <utility>

#include "platform/auditdiff.h"
#include "platform/storefolder.h"

namespace {
// Used as a key in the top object, with the version number as its value; a missing or different
// version makes the file count as Corrupt.
const char kFormatTag[] = "sondel-registry";
constexpr int kFormatVersion = 1;
constexpr int kLockWaitMs = 15000;
// QLockFile treats a lock file older than this as abandoned and may take it over. Waiting for a
// lock gives up after kLockWaitMs.
constexpr int kStaleLockMs = 30000;

template <class Vec>
auto FindByName(Vec& items, const QString& name) -> decltype(&items[0]) {
  for (auto& item : items)
    if (item.name.compare(name, Qt::CaseInsensitive) == 0) return &item;
  return nullptr;
}

QString FileName(THive hive) {
  switch (hive) {
    case THive::LocalMachine:
      return QStringLiteral("machine.json");
    case THive::CurrentUser:
      return QStringLiteral("user.json");
    case THive::ClassesRoot:
      break;
  }
  // ClassesRoot, and any value outside the listed cases, maps to classes.json.
  return QStringLiteral("classes.json");
}

// The "values" and "keys" objects are left out when empty. A value typed rdUnknown is written as
// binary, so it reads back as rdBinary. Binary data is stored as hex text.
QJsonObject NodeToJson(const TRegNode& node) {
  QJsonObject obj;
  if (!node.values.empty()) {
    QJsonObject values;
    for (const TRegValue& v : node.values) {
      QJsonObject item;
      switch (v.type) {
        case TRegDataType::rdString:
          item.insert(QStringLiteral("type"), QStringLiteral("string"));
          item.insert(QStringLiteral("data"), v.data.toString());
          break;
        case TRegDataType::rdInteger:
          item.insert(QStringLiteral("type"), QStringLiteral("dword"));
          item.insert(QStringLiteral("data"), v.data.toInt());
          break;
        case TRegDataType::rdBinary:
        case TRegDataType::rdUnknown:
          item.insert(QStringLiteral("type"), QStringLiteral("binary"));
          item.insert(QStringLiteral("data"), QString::fromLatin1(v.data.toByteArray().toHex()));
          break;
      }
      values.insert(v.name, item);
    }
    obj.insert(QStringLiteral("values"), values);
  }
  if (!node.keys.empty()) {
    QJsonObject keys;
    for (const TRegNode& k : node.keys) keys.insert(k.name, NodeToJson(k));
    obj.insert(QStringLiteral("keys"), keys);
  }
  return obj;
}

bool NodeFromJson(const QJsonObject& obj, TRegNode& node, int depth) {
  // A depth limit keeps a deeply nested file from exhausting the stack; past 512 levels the whole
  // file is rejected.
  if (depth > 512) return false;
  const QJsonValue values = obj.value(QStringLiteral("values"));
  if (!values.isUndefined()) {
    if (!values.isObject()) return false;
    const QJsonObject vo = values.toObject();
    for (auto it = vo.begin(); it != vo.end(); ++it) {
      if (!it.value().isObject()) return false;
      const QJsonObject item = it.value().toObject();
      const QString type = item.value(QStringLiteral("type")).toString();
      const QJsonValue data = item.value(QStringLiteral("data"));
      TRegValue v;
      v.name = it.key();
      if (type == QLatin1String("string") && data.isString()) {
        v.type = TRegDataType::rdString;
        v.data = data.toString();
      } else if (type == QLatin1String("dword") && data.isDouble()) {
        v.type = TRegDataType::rdInteger;
        // The JSON number is truncated toward zero before narrowing to int, so 3.9 reads as 3.
        v.data = int(qint64(data.toDouble()));
      } else if (type == QLatin1String("binary") && data.isString()) {
        v.type = TRegDataType::rdBinary;
        v.data = QByteArray::fromHex(data.toString().toLatin1());
      } else {
        // Any entry with an unknown type, or data of the wrong JSON kind, rejects the whole file
        // instead of dropping just that entry.
        return false;
      }
      // Names differing only in case count as one value: the first one met in the object's
      // iteration order is kept.
      if (!FindByName(node.values, v.name)) node.values.push_back(std::move(v));
    }
  }
  const QJsonValue keys = obj.value(QStringLiteral("keys"));
  if (!keys.isUndefined()) {
    if (!keys.isObject()) return false;
    const QJsonObject ko = keys.toObject();
    for (auto it = ko.begin(); it != ko.end(); ++it) {
      // Key names are used as path components that TRegistry splits on backslashes, so an empty
      // name or one containing a backslash could never be reached and makes the file Corrupt.
      if (!it.value().isObject() || it.key().isEmpty() || it.key().contains(QLatin1Char('\\'))) return false;
      if (FindByName(node.keys, it.key())) continue;
      TRegNode child;
      child.name = it.key();
      if (!NodeFromJson(it.value().toObject(), child, depth + 1)) return false;
      node.keys.push_back(std::move(child));
    }
  }
  return true;
}

// Missing covers both an absent file and a blank one; Unreadable means the file exists but cannot
// be opened; Corrupt means it is not valid hive JSON.
enum class ReadStatus { Ok, Missing, Unreadable, Corrupt };

ReadStatus ParseHive(const QByteArray& bytes, TRegNode& root) {
  root = TRegNode();
  // A file holding only whitespace reads as an empty hive, not as damage.
  if (bytes.trimmed().isEmpty()) return ReadStatus::Missing;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return ReadStatus::Corrupt;
  const QJsonObject top = doc.object();
  // toInt yields 0 for a missing tag, which never equals kFormatVersion.
  if (top.value(QLatin1String(kFormatTag)).toInt() != kFormatVersion || !top.value(QStringLiteral("root")).isObject())
    return ReadStatus::Corrupt;
  if (!NodeFromJson(top.value(QStringLiteral("root")).toObject(), root, 0)) {
    // Discards whatever part of the tree was built before the failure.
    root = TRegNode();
    return ReadStatus::Corrupt;
  }
  return ReadStatus::Ok;
}

ReadStatus ReadHiveBytes(const QString& path, QByteArray& bytes) {
  bytes.clear();
  QFile file(path);
  // Checking existence first is what lets a permission problem be told apart from an absent file.
  if (!file.exists()) return ReadStatus::Missing;
  if (!file.open(QIODevice::ReadOnly)) return ReadStatus::Unreadable;
  bytes = file.readAll();
  return ReadStatus::Ok;
}

// The last parsed contents of each hive file. Readers always read the file;
// only when its bytes are unchanged do they skip parsing it again.
struct TParsedHive {
  // The exact file contents the cached tree was parsed from; any byte difference forces a new
  // parse.
  QByteArray bytes;
  // Shared with callers as const, so a tree handed out is never changed by later loads.
  std::shared_ptr<const TRegNode> root;
};
// Guards gParsed and LoadHive's set of already-reported paths.
QMutex gParsedMutex;
QHash<QString, TParsedHive> gParsed;
}  // namespace

TRegNode* TRegNode::FindKey(const QString& n) { return FindByName(keys, n); }
const TRegNode* TRegNode::FindKey(const QString& n) const { return FindByName(keys, n); }
TRegValue* TRegNode::FindValue(const QString& n) { return FindByName(values, n); }
const TRegValue* TRegNode::FindValue(const QString& n) const { return FindByName(values, n); }

const TRegNode* TRegNode::Walk(const QStringList& path) const {
  // An empty path returns the node itself.
  const TRegNode* node = this;
  for (const QString& part : path) {
    node = node->FindKey(part);
    if (!node) return nullptr;
  }
  return node;
}

TRegNode* TRegNode::Walk(const QStringList& path) {
  // The non-const overload reuses the const search and casts the result back.
  return const_cast<TRegNode*>(static_cast<const TRegNode*>(this)->Walk(path));
}

QString RegistryHivePath(THive hive) {
  QString folder;
  // When SONDEL_REGISTRY_DIR is set, the user hive goes into MachineStoreFolder() just like the
  // machine hive.
  if (hive == THive::CurrentUser && qEnvironmentVariableIsEmpty("SONDEL_REGISTRY_DIR"))
    folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/sondel/registry");
  else if (hive == THive::ClassesRoot)
    folder = ClassesStoreFolder();
  else
    folder = MachineStoreFolder();
  return QDir(folder).filePath(FileName(hive));
}

QString LastGoodHivePath(THive hive) { return RegistryHivePath(hive) + QStringLiteral(".last-good"); }

namespace {
// The machine hive is shared with the group; the classes hive names code
// that root loads, so only root writes it.
bool Shared(THive hive) { return hive == THive::LocalMachine; }

// The contents to use for a hive: the file, or its last good copy when the
// file is damaged. `note` says when the copy stands in; `error` why neither
// can be read.
struct THiveRead {
  ReadStatus status = ReadStatus::Missing;  // of the hive file itself
  bool recovered = false;                   // root comes from the last good copy
  QByteArray bytes;                         // of the hive file
  // Starts as an empty tree, so a missing hive or a failed recovery still gives callers a usable
  // root.
  std::shared_ptr<TRegNode> root = std::make_shared<TRegNode>();
  QString note, error;
};

THiveRead ReadHive(THive hive) {
  THiveRead r;
  const QString path = RegistryHivePath(hive);
  r.status = ReadHiveBytes(path, r.bytes);
  if (r.status == ReadStatus::Ok) r.status = ParseHive(r.bytes, *r.root);
  // A Missing status here can also come from a blank file, which ParseHive reports as Missing.
  if (r.status == ReadStatus::Ok || r.status == ReadStatus::Missing) return r;
  QByteArray good;
  const QString goodPath = LastGoodHivePath(hive);
  // Both Unreadable and Corrupt fall back to the copy, which has to read and parse cleanly.
  if (ReadHiveBytes(goodPath, good) == ReadStatus::Ok && ParseHive(good, *r.root) == ReadStatus::Ok) {
    r.recovered = true;
    r.note = QStringLiteral("the settings store %1 is %2; its last good copy %3 is used instead")
                 .arg(path, r.status == ReadStatus::Corrupt ? QStringLiteral("damaged") : QStringLiteral("unreadable"),
                      goodPath);
    return r;
  }
  *r.root = TRegNode();
  r.error = r.status == ReadStatus::Corrupt
                ? QStringLiteral(
                      "the settings store %1 is damaged and has no good copy to recover from; "
                      "no setting is changed until it is repaired or removed")
                      .arg(path)
                : QStringLiteral("the settings store %1 cannot be read: permission denied").arg(path);
  return r;
}

// Per thread, so TakeHiveWriteError returns only the failures of the calling thread.
thread_local QString gLastWriteError;

// Records the message for TakeHiveWriteError, logs it, and hands it to the caller. It always
// returns false, so callers can write `return Fail(...)`.
bool Fail(QString* error, const QString& text) {
  gLastWriteError = text;
  qWarning("registry: %s", qPrintable(text));
  if (error) *error = text;
  return false;
}

// Replaces the file whole: a new file (made exclusively, so never through a
// link) takes the hive's mode, is synced and then renamed over the name. The
// rename replaces whatever stands there, a link included, and follows
// nothing: a writer with more rights cannot be led to write elsewhere.
bool WriteHiveFile(THive hive, const QString& path, const QByteArray& bytes, QString& why) {
  // The temporary file is created in the hive's own folder, so the rename stays within one file
  // system. On each early return below, QTemporaryFile still removes it.
  QTemporaryFile out(path + QStringLiteral(".new-XXXXXX"));
  if (!out.open()) {
    why = out.errorString();
    return false;
  }
  const int fd = int(out.handle());
  // Only the machine and classes hives go through ShareStoreFile, with the machine hive flagged as
  // shared; the user hive keeps the mode the temporary file was created with.
  if (hive != THive::CurrentUser) ShareStoreFile(fd, Shared(hive));
  // The data is synced before the rename, so the name never points at a file whose contents are
  // not yet on disk.
  if (out.write(bytes) != bytes.size() || !out.flush() || ::fsync(fd) != 0) {
    why = out.errorString().isEmpty() ? QStringLiteral("cannot write %1").arg(out.fileName()) : out.errorString();
    return false;
  }
  if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
    why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // Auto-removal is turned off only after a successful rename.
  out.setAutoRemove(false);
  return true;
}
}  // namespace

bool CheckHive(THive hive, QString* error) {
  // Reads the file directly, bypassing LoadHive's cache. A recovered hive passes with a warning,
  // and a missing one passes silently.
  const THiveRead r = ReadHive(hive);
  if (!r.note.isEmpty()) qWarning("registry: %s", qPrintable(r.note));
  if (r.error.isEmpty()) return true;
  if (error) *error = r.error;
  return false;
}

std::shared_ptr<const TRegNode> LoadHive(THive hive) {
  const QString path = RegistryHivePath(hive);
  QByteArray bytes;
  const ReadStatus status = ReadHiveBytes(path, bytes);
  // An absent file gives a fresh empty tree, and nothing is cached for it.
  if (status == ReadStatus::Missing) return std::make_shared<TRegNode>();
  {
    QMutexLocker locker(&gParsedMutex);
    const auto it = gParsed.constFind(path);
    // This cache hit is the only path that skips parsing, and it needs a clean read whose bytes
    // equal the stored ones.
    if (status == ReadStatus::Ok && it != gParsed.constEnd() && it->bytes == bytes) return it->root;
  }
  // Parsed again only when the bytes changed, so each damage is told once.
  THiveRead r = ReadHive(hive);
  if (status != ReadStatus::Ok) {
    // Not cached: an unreadable file is told once per program.
    static QSet<QString> told;
    QMutexLocker locker(&gParsedMutex);
    // Repeated loads of an unreadable hive return the fallback quietly after the first warning.
    if (told.contains(path)) return r.root;
    told.insert(path);
  }
  if (!r.note.isEmpty()) qWarning("registry: %s", qPrintable(r.note));
  if (!r.error.isEmpty()) qWarning("registry: %s; it reads as empty", qPrintable(r.error));
  if (status != ReadStatus::Ok) return r.root;
  QMutexLocker locker(&gParsedMutex);
  // Stored even when the bytes are damaged and the tree came from the last good copy. The recovery
  // warning is therefore given once for each distinct damaged content.
  gParsed.insert(path, TParsedHive{bytes, r.root});
  return r.root;
}

// Order of steps: prepare the folder, queue on the in-process mutex, take the lock file, reread
// the hive, set a damaged file aside, snapshot for the audit, run the change, record the audit
// entry, then write the hive and its last good copy. Each failure before the writes leaves the
// hive file untouched, apart from the rename that sets a damaged file aside.
bool UpdateHive(THive hive, const std::function<bool(TRegNode&)>& change, QString* error) {
  const QString path = RegistryHivePath(hive);
  const QString folder = QFileInfo(path).absolutePath();
  const bool shared = Shared(hive);
  QString why;
  // Refused by rights on the classes hive: only root may change it.
  auto refused = [&](const QString& text) {
    const QByteArray name = QFile::encodeName(folder);
    // A refusal counts as a rights problem only when the folder exists but cannot be written or
    // entered. Only for the classes hive does that replace the message with ClassesWriteRefused's.
    const bool rights = ::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK | X_OK) != 0;
    return hive == THive::ClassesRoot && rights ? ClassesWriteRefused(folder) : text;
  };
  if (!PrepareStoreFolder(folder, shared, &why)) return Fail(error, refused(why));
  // Threads of one program queue here: the lock file below polls with long
  // sleeps and is meant for other programs.
  static QMutex gWriters;
  QMutexLocker inProcess(&gWriters);
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(kStaleLockMs);
  if (!lock.tryLock(kLockWaitMs))
    return Fail(error, lock.error() == QLockFile::PermissionError
                           ? refused(StoreWriteRefused(folder, QStringLiteral("permission denied"), shared))
                           : QStringLiteral("the settings store %1 stays locked by another program").arg(path));
  THiveRead read = ReadHive(hive);
  // A hive damaged past recovery blocks every write, so the damaged file is never overwritten with
  // an empty tree.
  if (!read.error.isEmpty()) return Fail(error, read.error);
  if (read.recovered) {
    // Keep the damaged file for inspection; the change goes on the last good copy.
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (!QFile::rename(path, aside))
      return Fail(error, StoreWriteRefused(folder, QStringLiteral("%1 cannot be set aside").arg(path), shared));
    qWarning("registry: %s; the damaged file is kept as %s", qPrintable(read.note), qPrintable(aside));
  }
  std::optional<TRegNode> before;
  // The full tree is copied only for audited hives, as the "before" side of the diff.
  if (HiveAudited(hive)) before = *read.root;
  if (!change(*read.root)) {
    // An empty error, together with an untouched gLastWriteError, tells callers that the change
    // itself declined rather than the store failing.
    if (error) error->clear();
    return false;
  }
  // The trail first: a change it cannot record is not made.
  if (before && !AppendAudit(DiffHive(hive, *before, *read.root), &why))
    return Fail(error, StoreWriteRefused(
                           folder, QStringLiteral("the audit trail cannot record the change: %1").arg(why), false));
  QJsonObject top;
  top.insert(QLatin1String(kFormatTag), kFormatVersion);
  top.insert(QStringLiteral("root"), NodeToJson(*read.root));
  // The tree is serialized once and written as the same bytes to both files.
  const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
  // The hive first, then its last good copy: each is replaced whole, so one
  // of them always holds the latest settings.
  if (!WriteHiveFile(hive, path, bytes, why)) return Fail(error, refused(StoreWriteRefused(folder, why, shared, path)));
  if (!WriteHiveFile(hive, LastGoodHivePath(hive), bytes, why))
    qWarning("registry: cannot keep a good copy of %s: %s", qPrintable(path), qPrintable(why));
  return true;
}

// Returns the message and clears it, so each failure is reported at most once.
QString TakeHiveWriteError() { return std::exchange(gLastWriteError, QString()); }

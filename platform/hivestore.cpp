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
#include <QSaveFile>
#include <QStandardPaths>

namespace {
const char kFormatTag[] = "sondel-registry";
constexpr int kFormatVersion = 1;
constexpr int kLockWaitMs = 15000;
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
  return QStringLiteral("classes.json");
}

// The system folder when this user may write there, else a per-user one.
QString SystemHiveFolder() {
  static QMutex mutex;
  static QString folder;
  QMutexLocker locker(&mutex);
  if (folder.isEmpty()) {
    const QString sys = QStringLiteral("/var/lib/sondel/registry");
    if (QDir().mkpath(sys) && QFileInfo(sys).isWritable())
      folder = sys;
    else
      folder =
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/sondel/registry");
  }
  return folder;
}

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
        v.data = int(qint64(data.toDouble()));
      } else if (type == QLatin1String("binary") && data.isString()) {
        v.type = TRegDataType::rdBinary;
        v.data = QByteArray::fromHex(data.toString().toLatin1());
      } else {
        return false;
      }
      if (!FindByName(node.values, v.name)) node.values.push_back(std::move(v));
    }
  }
  const QJsonValue keys = obj.value(QStringLiteral("keys"));
  if (!keys.isUndefined()) {
    if (!keys.isObject()) return false;
    const QJsonObject ko = keys.toObject();
    for (auto it = ko.begin(); it != ko.end(); ++it) {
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

enum class ReadStatus { Ok, Missing, Unreadable, Corrupt };

ReadStatus ParseHive(const QByteArray& bytes, TRegNode& root) {
  root = TRegNode();
  if (bytes.trimmed().isEmpty()) return ReadStatus::Missing;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return ReadStatus::Corrupt;
  const QJsonObject top = doc.object();
  if (top.value(QLatin1String(kFormatTag)).toInt() != kFormatVersion || !top.value(QStringLiteral("root")).isObject())
    return ReadStatus::Corrupt;
  if (!NodeFromJson(top.value(QStringLiteral("root")).toObject(), root, 0)) {
    root = TRegNode();
    return ReadStatus::Corrupt;
  }
  return ReadStatus::Ok;
}

ReadStatus ReadHiveBytes(const QString& path, QByteArray& bytes) {
  bytes.clear();
  QFile file(path);
  if (!file.exists()) return ReadStatus::Missing;
  if (!file.open(QIODevice::ReadOnly)) return ReadStatus::Unreadable;
  bytes = file.readAll();
  return ReadStatus::Ok;
}

ReadStatus ReadHiveFile(const QString& path, TRegNode& root) {
  QByteArray bytes;
  const ReadStatus status = ReadHiveBytes(path, bytes);
  if (status != ReadStatus::Ok) {
    root = TRegNode();
    return status;
  }
  return ParseHive(bytes, root);
}

// The last parsed contents of each hive file. Readers always read the file;
// only when its bytes are unchanged do they skip parsing it again.
struct TParsedHive {
  QByteArray bytes;
  std::shared_ptr<const TRegNode> root;
};
QMutex gParsedMutex;
QHash<QString, TParsedHive> gParsed;
}  // namespace

TRegNode* TRegNode::FindKey(const QString& n) { return FindByName(keys, n); }
const TRegNode* TRegNode::FindKey(const QString& n) const { return FindByName(keys, n); }
TRegValue* TRegNode::FindValue(const QString& n) { return FindByName(values, n); }
const TRegValue* TRegNode::FindValue(const QString& n) const { return FindByName(values, n); }

const TRegNode* TRegNode::Walk(const QStringList& path) const {
  const TRegNode* node = this;
  for (const QString& part : path) {
    node = node->FindKey(part);
    if (!node) return nullptr;
  }
  return node;
}

TRegNode* TRegNode::Walk(const QStringList& path) {
  return const_cast<TRegNode*>(static_cast<const TRegNode*>(this)->Walk(path));
}

QString RegistryHivePath(THive hive) {
  const QString dir = qEnvironmentVariable("SONDEL_REGISTRY_DIR");
  QString folder;
  if (!dir.isEmpty())
    folder = dir;
  else if (hive == THive::CurrentUser)
    folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/sondel/registry");
  else
    folder = SystemHiveFolder();
  return QDir(folder).filePath(FileName(hive));
}

std::shared_ptr<const TRegNode> LoadHive(THive hive) {
  const QString path = RegistryHivePath(hive);
  QByteArray bytes;
  if (ReadHiveBytes(path, bytes) != ReadStatus::Ok) return std::make_shared<TRegNode>();
  {
    QMutexLocker locker(&gParsedMutex);
    const auto it = gParsed.constFind(path);
    if (it != gParsed.constEnd() && it->bytes == bytes) return it->root;
  }
  auto root = std::make_shared<TRegNode>();
  if (ParseHive(bytes, *root) == ReadStatus::Corrupt)
    qWarning("registry: %s is damaged; it reads as empty and is set aside on the next write", qPrintable(path));
  QMutexLocker locker(&gParsedMutex);
  gParsed.insert(path, TParsedHive{bytes, root});
  return root;
}

bool UpdateHive(THive hive, const std::function<bool(TRegNode&)>& change) {
  const QString path = RegistryHivePath(hive);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // Threads of one program queue here: the lock file below polls with long
  // sleeps and is meant for other programs.
  static QMutex gWriters;
  QMutexLocker inProcess(&gWriters);
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(kStaleLockMs);
  if (!lock.tryLock(kLockWaitMs)) {
    qWarning("registry: cannot lock %s", qPrintable(path));
    return false;
  }
  TRegNode root;
  switch (ReadHiveFile(path, root)) {
    case ReadStatus::Ok:
    case ReadStatus::Missing:
      break;
    case ReadStatus::Unreadable:
      return false;
    case ReadStatus::Corrupt: {
      // Keep the damaged file for inspection rather than overwrite it.
      const QString aside = path + QStringLiteral(".damaged-") +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
      if (!QFile::rename(path, aside)) return false;
      qWarning("registry: damaged %s moved to %s", qPrintable(path), qPrintable(aside));
      break;
    }
  }
  if (!change(root)) return false;
  QJsonObject top;
  top.insert(QLatin1String(kFormatTag), kFormatVersion);
  top.insert(QStringLiteral("root"), NodeToJson(root));
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(QJsonDocument(top).toJson(QJsonDocument::Indented));
  return out.commit();
}

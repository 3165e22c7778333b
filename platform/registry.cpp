/*
 * TRegistry acts as a cursor over one hive. fRoot picks the hive, while fOpen, fPath and fReadOnly
 * describe the open key. Each read calls LoadHive afresh, so it sees other programs' changes. Each
 * write passes UpdateHive a lambda that reapplies the change to the latest contents under the
 * lock, and the failure text goes into fLastError. Key names resolve against the open key unless
 * they start with a backslash.
 */
#include "platform/registry.h"

#include <cstring>

#include <QtEndian>

#include "platform/hivestore.h"

TRegistry::TRegistry(THive root) : fRoot(root) {}

void TRegistry::SetRootKey(THive root) {
  // The open path belonged to the previous hive, so it is dropped.
  CloseKey();
  fRoot = root;
}

THive TRegistry::RootKey() const { return fRoot; }

bool TRegistry::Resolve(const QString& key, QStringList& path) const {
  const bool absolute = key.startsWith(QLatin1Char('\\'));
  QStringList parts = key.split(QLatin1Char('\\'));
  // Examples: "\Software\App\" gives ["Software", "App"]. With ["Software"] open, "Sub" gives
  // ["Software", "Sub"]. "a\\b" fails on its empty middle part. An empty key resolves to the open
  // key, or to the hive root when none is open.
  if (absolute) parts.removeFirst();
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();  // a trailing "\" names the same key
  for (const QString& p : parts)
    if (p.isEmpty()) return false;
  path = (absolute || !fOpen) ? parts : fPath + parts;
  return true;
}

QString TRegistry::CurrentPath() const { return fOpen ? QLatin1Char('\\') + fPath.join(QLatin1Char('\\')) : QString(); }

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
  QStringList path;
  if (!Resolve(key, path)) return false;
  // Missing components are created only when asked to. The lambda runs on the freshly locked
  // contents and reuses any component created meanwhile, matching names case-insensitively through
  // FindKey.
  bool ok = LoadHive(fRoot)->Walk(path) != nullptr;
  if (!ok && canCreate) {
    ok = UpdateHive(
        fRoot,
        [&](TRegNode& root) {
          TRegNode* node = &root;
          for (const QString& part : path) {
            TRegNode* child = node->FindKey(part);
            if (!child) {
              node->keys.push_back(TRegNode{part, {}, {}});
              // The child pointer is taken after push_back, so it is never left pointing into
              // storage the push may have reallocated.
              child = &node->keys.back();
            }
            node = child;
          }
          return true;
        },
        &fLastError);
  }
  if (ok) {
    fOpen = true;
    // OpenKey always opens for writing, whether or not it created anything.
    fReadOnly = false;
    fPath = path;
  }
  return ok;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
  QStringList path;
  if (!Resolve(key, path) || !LoadHive(fRoot)->Walk(path)) return false;
  fOpen = true;
  fReadOnly = true;
  fPath = path;
  return true;
}

void TRegistry::CloseKey() {
  fOpen = false;
  fReadOnly = false;
  fPath.clear();
}

bool TRegistry::KeyExists(const QString& key) {
  QStringList path;
  return Resolve(key, path) && LoadHive(fRoot)->Walk(path) != nullptr;
}

bool TRegistry::DeleteKey(const QString& key) {
  QStringList path;
  // An empty path would name the hive root itself, and that is refused.
  if (!Resolve(key, path) || path.isEmpty()) return false;
  return UpdateHive(
      fRoot,
      [&](TRegNode& root) {
        TRegNode* parent = root.Walk(path.mid(0, path.size() - 1));
        if (!parent) return false;
        for (auto it = parent->keys.begin(); it != parent->keys.end(); ++it) {
          if (it->name.compare(path.last(), Qt::CaseInsensitive) == 0) {
            // Erasing the entry removes the whole subtree. A missing key or parent makes the
            // lambda return false, so nothing is written.
            parent->keys.erase(it);
            return true;
          }
        }
        return false;
      },
      &fLastError);
}

bool TRegistry::DeleteValue(const QString& name) {
  // A key opened with OpenKeyReadOnly refuses every change to its values.
  if (fReadOnly) return false;
  return UpdateHive(
      fRoot,
      [&](TRegNode& root) {
        TRegNode* node = root.Walk(fPath);
        if (!node) return false;
        for (auto it = node->values.begin(); it != node->values.end(); ++it) {
          if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            node->values.erase(it);
            return true;
          }
        }
        return false;
      },
      &fLastError);
}

// Relies on rdUnknown meaning "not found"; parsing never produces that type.
bool TRegistry::ValueExists(const QString& name) { return GetDataType(name) != TRegDataType::rdUnknown; }

TRegDataType TRegistry::GetDataType(const QString& name) {
  const auto root = LoadHive(fRoot);
  const TRegNode* node = root->Walk(fPath);
  const TRegValue* v = node ? node->FindValue(name) : nullptr;
  return v ? v->type : TRegDataType::rdUnknown;
}

QStringList TRegistry::GetKeyNames() {
  QStringList names;
  const auto root = LoadHive(fRoot);
  if (const TRegNode* node = root->Walk(fPath))
    for (const TRegNode& k : node->keys) names << k.name;
  return names;
}

QStringList TRegistry::GetValueNames() {
  QStringList names;
  const auto root = LoadHive(fRoot);
  if (const TRegNode* node = root->Walk(fPath))
    for (const TRegValue& v : node->values) names << v.name;
  return names;
}

namespace {
QVariant ReadTyped(THive hive, const QStringList& path, const QString& name, TRegDataType type, bool* ok) {
  const auto root = LoadHive(hive);
  const TRegNode* node = root->Walk(path);
  const TRegValue* v = node ? node->FindValue(name) : nullptr;
  // The stored type must match exactly. For example, ReadInteger on a string value sets ok to
  // false and returns 0.
  const bool found = v && v->type == type;
  if (ok) *ok = found;
  return found ? v->data : QVariant();
}
}  // namespace

QString TRegistry::ReadString(const QString& name, bool* ok) {
  return ReadTyped(fRoot, fPath, name, TRegDataType::rdString, ok).toString();
}

int TRegistry::ReadInteger(const QString& name, bool* ok) {
  return ReadTyped(fRoot, fPath, name, TRegDataType::rdInteger, ok).toInt();
}

QByteArray TRegistry::ReadBinaryData(const QString& name, bool* ok) {
  return ReadTyped(fRoot, fPath, name, TRegDataType::rdBinary, ok).toByteArray();
}

double TRegistry::ReadFloat(const QString& name, bool* ok) {
  bool found = false;
  const QByteArray bytes = ReadBinaryData(name, &found);
  // Floats are stored as 8 raw bytes. A binary value of any other length reads as absent.
  if (!found || bytes.size() != int(sizeof(double))) {
    if (ok) *ok = false;
    return 0;
  }
  if (ok) *ok = true;
  const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

bool TRegistry::WriteValue(const QString& name, TRegDataType type, const QVariant& data) {
  if (fReadOnly) return false;
  return UpdateHive(
      fRoot,
      [&](TRegNode& root) {
        TRegNode* node = root.Walk(fPath);
        if (!node) return false;  // the open key was deleted meanwhile
        // An existing value is replaced in place, including its type, and keeps its position.
        if (TRegValue* v = node->FindValue(name)) {
          v->type = type;
          v->data = data;
        } else {
          node->values.push_back(TRegValue{name, type, data});
        }
        return true;
      },
      &fLastError);
}

bool TRegistry::WriteString(const QString& name, const QString& value) {
  return WriteValue(name, TRegDataType::rdString, value);
}

bool TRegistry::WriteInteger(const QString& name, int value) {
  return WriteValue(name, TRegDataType::rdInteger, value);
}

bool TRegistry::WriteBinaryData(const QString& name, const QByteArray& value) {
  return WriteValue(name, TRegDataType::rdBinary, value);
}

bool TRegistry::WriteFloat(const QString& name, double value) {
  quint64 bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  QByteArray bytes(int(sizeof bits), '\0');
  qToLittleEndian(bits, bytes.data());
  // Stored as binary, so the same bytes can also be read with ReadBinaryData; byte order is fixed
  // to little-endian.
  return WriteValue(name, TRegDataType::rdBinary, bytes);
}

#pragma once
// One JSON file per hive. Readers read the whole file on every call (the files
// are small) and parse it again only when its bytes changed; writers take a
// lock file beside the hive, reload, change and replace the file atomically
// (QSaveFile, synced to disk), so concurrent programs never lose each other's
// changes and a crash never leaves a half-written hive.
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QVariant>

#include "platform/registry.h"

struct TRegValue {
  QString name;
  TRegDataType type = TRegDataType::rdUnknown;
  QVariant data;  // QString, int or QByteArray
};

struct TRegNode {
  QString name;
  std::vector<TRegValue> values;
  std::vector<TRegNode> keys;

  TRegNode* FindKey(const QString& name);
  const TRegNode* FindKey(const QString& name) const;
  TRegValue* FindValue(const QString& name);
  const TRegValue* FindValue(const QString& name) const;
  // nullptr when a component is missing
  const TRegNode* Walk(const QStringList& path) const;
  TRegNode* Walk(const QStringList& path);
};

// File of a hive: $SONDEL_REGISTRY_DIR/{machine,user,classes}.ini when the
// variable is set; otherwise /var/lib/sondel/registry for the machine and
// classes hives (or ~/.local/share/sondel/registry when that is not
// writable) and ~/.config/sondel/registry for the user hive.
QString RegistryHivePath(THive hive);

// Latest contents of the hive; an absent file is an empty hive.
std::shared_ptr<const TRegNode> LoadHive(THive hive);

// Runs change on the latest contents under the hive's lock and stores the
// result when change returns true. False when the lock cannot be had, the
// file cannot be written or change refused.
bool UpdateHive(THive hive, const std::function<bool(TRegNode&)>& change);

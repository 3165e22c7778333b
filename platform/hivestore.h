#pragma once
// One JSON file per hive. Readers read the whole file on every call (the files
// are small) and parse it again only when its bytes changed; writers take a
// lock file beside the hive, reload, change and replace the file atomically
// (a new file synced to disk, renamed over the name), so concurrent programs never lose each other's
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

// File of a hive: the machine and classes hives in the machine store folder
// (see storefolder.h), the same for every user; the user hive in
// ~/.config/sondel/registry, or also in $SONDEL_REGISTRY_DIR when that is set.
QString RegistryHivePath(THive hive);
// The copy of the hive's latest good contents, written with every change.
QString LastGoodHivePath(THive hive);

// Latest contents of the hive; an absent file is an empty hive. A damaged
// hive reads from its last good copy (with a warning), or as empty when
// there is none.
std::shared_ptr<const TRegNode> LoadHive(THive hive);

// False, with the reason, when the hive file exists but neither it nor its
// last good copy can be read.
bool CheckHive(THive hive, QString* error = nullptr);

// Runs change on the latest contents under the hive's lock and stores the
// result when change returns true. False when change refused, or with a
// message for the operator (also logged as a warning) when the store may
// not be written here, the lock cannot be had or the hive is damaged past
// recovery. Writing on a recovered hive keeps the damaged file beside it.
bool UpdateHive(THive hive, const std::function<bool(TRegNode&)>& change, QString* error = nullptr);

// The message of this thread's last refused write (UpdateHive failing with a
// reason), cleared by reading it: callers whose setters answer nothing, like
// the settings store's, find out whether their change was stored.
QString TakeHiveWriteError();

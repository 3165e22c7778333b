#include "common/storekey.h"

#include "platform/ansi.h"
#include "platform/hivestore.h"

#include <QFile>
#include <QFileInfo>

QString StoreKeyFilePath() {
  const QString overridePath = qEnvironmentVariable("SONDEL_STORE_KEY_FILE");
  if (!overridePath.isEmpty()) return overridePath;
  const QString regDir = qEnvironmentVariable("SONDEL_REGISTRY_DIR");
  if (!regDir.isEmpty()) return regDir + QStringLiteral("/store.key");
  return QFileInfo(RegistryHivePath(gHiveRootSystem)).absolutePath() + QStringLiteral("/store.key");
}

QString LoadStoreKey(QString* warning) {
  const QString path = StoreKeyFilePath();
  auto note = [&](const QString& text) {
    if (warning) *warning = text;
  };
  note(QString());

  QFile f(path);
  if (!f.exists()) return QString::fromLatin1(kDefaultStoreKey);
  if (!f.open(QIODevice::ReadOnly)) {
    note(QStringLiteral("cannot read the store key file %1; using the default key").arg(path));
    return QString::fromLatin1(kDefaultStoreKey);
  }
  // The key is text; only its first line counts, without surrounding blanks.
  const QString key = FromAnsi(f.readLine(4096)).trimmed();
  if (key.isEmpty()) {
    note(QStringLiteral("the store key file %1 is empty; using the default key").arg(path));
    return QString::fromLatin1(kDefaultStoreKey);
  }
  const auto open = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
  if (f.permissions() & open)
    note(QStringLiteral("the store key file %1 is accessible to other users; restrict it to its owner (chmod 600)")
             .arg(path));
  return key;
}

#include "common/storekey.h"

#include "platform/ansi.h"
#include "platform/storefolder.h"

#include <QFile>
#include <QFileInfo>

QString StoreKeyFilePath() {
  const QString overridePath = qEnvironmentVariable("SONDEL_STORE_KEY_FILE");
  if (!overridePath.isEmpty()) return overridePath;
  return MachineStoreFolder() + QStringLiteral("/store.key");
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
  // The programs of the installation share the key through the store's group;
  // nobody outside it may read it.
  if (f.permissions() & (QFile::ReadOther | QFile::WriteOther))
    note(QStringLiteral("the store key file %1 is readable by every user; restrict it to its owner and group "
                        "(chmod 640)")
             .arg(path));
  return key;
}

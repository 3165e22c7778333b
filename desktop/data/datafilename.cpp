#include "desktop/data/datafilename.h"

#include <QFileInfo>

#include "common/sondelsettings.h"
#include "platform/datapath.h"

namespace {
QString ExistingFile(const QString& name) {
  const QString path = ResolveDataPath(name);
  return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}
}  // namespace

QString FindLocalDataFile(const QString& name) {
  const QString direct = ExistingFile(name);
  if (!direct.isEmpty() || !gSondelSettings) return direct;
  const QString dataPath = gSondelSettings->DataPath();
  return dataPath.isEmpty() ? QString() : ExistingFile(dataPath + QLatin1Char('/') + name);
}

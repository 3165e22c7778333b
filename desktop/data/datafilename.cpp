/*
 * Resolves data file names to existing local files and takes the receiver name out of a file name,
 * through the platform helpers ResolveDataPath and FileNamePart.
 */
#include "desktop/data/datafilename.h"

#include <QFileInfo>

#include "common/sondelsettings.h"
#include "platform/datapath.h"

namespace {
QString ExistingFile(const QString& name) {
  const QString path = ResolveDataPath(name);
  // Only a regular file counts; a folder of that name gives an empty result.
  return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}
}  // namespace

QString ReceiverFromFileName(const QString& path) {
  const QString name = FileNamePart(path);
  const qsizetype underscore = name.indexOf(QLatin1Char('_'));
  // For "2008-mar-07_R12.drc" the underscore is at 11, so from is 12; the dot is at 15, which
  // gives "R12".
  const qsizetype from = underscore < 0 ? 0 : underscore + 1;
  const qsizetype dot = name.indexOf(QLatin1Char('.'), from);
  return dot < 0 ? QString() : name.mid(from, dot - from);
}

QString FindLocalDataFile(const QString& name) {
  const QString direct = ExistingFile(name);
  // Falls back to DataPath only when the direct lookup found nothing and settings exist.
  if (!direct.isEmpty() || !gSondelSettings) return direct;
  const QString dataPath = gSondelSettings->DataPath();
  return dataPath.isEmpty() ? QString() : ExistingFile(dataPath + QLatin1Char('/') + name);
}

/*
 * Finds the data files the naming rule gives every receiver at one moment, and copies such files
 * elsewhere with a byte-for-byte check. ActiveDataFiles asks the settings for the name of receiver
 * "*" and uses its leaf as a wildcard and its parent folder's name as the month folder.
 * CopyActiveDataFiles takes that list of relative paths and reports on each file.
 */
#include "desktop/ui/pages/activefiles.h"

#include "common/sondelsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList ActiveDataFiles(const QString& folder, TDateTime now) {
  // The rule's name for receiver "*": its leaf is the pattern, its folder the
  // month folder (a flat file of that literal name never exists).
  const QString pattern = gSondelSettings->GetLogFilename(2, QStringLiteral("*"), now, folder);
  QString normal = pattern;
  normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // With "/" separators, section -1 is the file pattern and section -2 the name of the folder
  // holding it.
  const QString leaf = normal.section(QLatin1Char('/'), -1);
  const QString month = normal.section(QLatin1Char('/'), -2, -2);
  QStringList out;
  const QDir top(folder);
  // The data folder is searched first, then the month folder. Each hit keeps its subfolder in the
  // relative path, sorted by name within each folder, and hidden and system files are included. A
  // folder that does not exist lists nothing.
  for (const QString& sub : {QString(), month}) {
    const QDir dir(sub.isEmpty() ? top.path() : top.filePath(sub));
    for (const QString& name : dir.entryList({leaf}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
      out << (sub.isEmpty() ? name : sub + QLatin1Char('/') + name);
  }
  return out;
}

namespace {
bool SameContent(const QString& a, const QString& b) {
  QFile fa(a), fb(b);
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
  while (!fa.atEnd()) {
    // Reads in 1 MiB chunks. An empty chunk before atEnd means a read failed, which counts as a
    // difference. Two empty files match without any read.
    const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
    if (x != y || x.isEmpty()) return false;
  }
  return true;
}
}  // namespace

bool CopyActiveDataFiles(const QString& from, const QString& to, const QStringList& files, QStringList& failures) {
  failures.clear();
  for (const QString& file : files) {
    const QString source = QDir(from).filePath(file);
    const QString target = QDir(to).filePath(file);
    if (!QDir().mkpath(QFileInfo(target).path())) {
      failures << file + QStringLiteral(": cannot create its folder");
      continue;
    }
    // A file already there is never overwritten: it may hold scans found nowhere else.
    if (QFileInfo::exists(target)) {
      // An identical file already at the target counts as done, not as a failure.
      if (!SameContent(source, target)) failures << file + QStringLiteral(": a different file of that name is there");
      continue;
    }
    QFile in(source);
    if (!in.copy(target)) {
      failures << file + QStringLiteral(": ") + in.errorString();
      continue;
    }
    // The copy is read back and compared, so a copy that reports success but differs still lands
    // in failures.
    if (!SameContent(source, target)) failures << file + QStringLiteral(": the copy differs from its source");
  }
  return failures.isEmpty();
}

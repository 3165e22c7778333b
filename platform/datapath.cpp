/*
 * Maps data file names written with backslashes and in any letter case to existing local paths.
 * ResolveDataPath first converts separators and tries the name unchanged. It then rebuilds the
 * path one component at a time, matching each component against a sorted directory listing without
 * regard to case.
 */
#include "platform/datapath.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

QString ToLocalSeparators(const QString& path) {
  QString s = path;
  s.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return s;
}

QString FileNamePart(const QString& path) {
  // lastIndexOf gives -1 when a separator is absent, so +1 starts at 0. For example, "a\b/c.txt"
  // gives "c.txt", and "c.txt" stays whole.
  return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

QString ResolveDataPath(const QString& name) {
  if (name.isEmpty()) return QString();
  const QString path = ToLocalSeparators(name);
  if (QFileInfo::exists(path)) return path;

  const bool absolute = path.startsWith(QLatin1Char('/'));
  // A relative path starts empty, so the first component is looked up in ".".
  QString current = absolute ? QStringLiteral("/") : QString();
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (int i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    const QString dirPath = current.isEmpty() ? QStringLiteral(".") : current;
    auto join = [&](const QString& comp) {
      if (current.isEmpty()) return comp;
      return current.endsWith(QLatin1Char('/')) ? current + comp : current + QLatin1Char('/') + comp;
    };
    QString next = join(part);
    // "." and ".." are kept as written and never looked up. A component whose exact spelling
    // exists also skips the listing.
    if (part != QLatin1String(".") && part != QLatin1String("..") && !QFileInfo::exists(next)) {
      // Sorted listing: with several case variants the result is stable.
      const QStringList entries =
          QDir(dirPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      next.clear();
      for (const QString& entry : entries) {
        if (entry.compare(part, Qt::CaseInsensitive) == 0) {
          next = join(entry);
          break;
        }
      }
      // One component with no case-insensitive match makes the whole result "".
      if (next.isEmpty()) return QString();
    }
    current = next;
  }
  // The final existence check also covers paths that end in "." or "..".
  return QFileInfo::exists(current) ? current : QString();
}

/*
 * Lists the spreadsheet files of a folder, sorted by name regardless of case, each with its path,
 * its modification time and whether it can be written.
 */
#include "desktop/reports/templatelist.h"

#include <QDir>

#include "platform/apppath.h"

QString TemplateFolder() { return GetApplicationPath() + QStringLiteral("templates"); }

QList<TTemplateEntry> LoadTemplates(const QString& folder) {
  QList<TTemplateEntry> out;
  const QDir dir(folder);
  // QDir::Hidden adds hidden files to the list as well.
  const auto files = dir.entryInfoList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm"), QStringLiteral("*.xls")},
                                       QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& f : files) {
    TTemplateEntry e;
    e.FileName = f.fileName();
    e.Path = f.absoluteFilePath();
    e.Modified = f.lastModified();
    // Only files with an .xls suffix, in any case, are marked unwritable and given a note.
    e.Writable = f.suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0;
    if (!e.Writable) e.Note = QStringLiteral("legacy .xls workbook: save it as .xlsx to use it as a template");
    out.append(e);
  }
  return out;
}

#pragma once
// The spreadsheet templates of the program's "templates" folder. Workbooks
// (.xlsx, .xlsm) can be filled; legacy .xls files are listed so the user sees
// them, marked as not writable here.

#include <QDateTime>
#include <QList>
#include <QString>

struct TTemplateEntry {
  QString FileName;  // as listed, e.g. "Sondel Data.xlsx"
  QString Path;
  bool Writable = false;
  QString Note;        // why a listed template cannot be used; empty when it can
  QDateTime Modified;  // last change of the file, shown in the list's "Date" column
};

// GetApplicationPath() + "templates".
QString TemplateFolder();
QList<TTemplateEntry> LoadTemplates(const QString& folder = TemplateFolder());

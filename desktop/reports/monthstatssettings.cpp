/*
 * Backs the month-statistics choices. LoadMonths lists the month folders of the data path, newest
 * first. SelectMonth lists the receivers that have data files in the chosen month and parses that
 * month's year and number. UpdateButtons turns the result into enable flags. Both folder listings
 * start from EffectiveDataPath.
 */
#include "desktop/reports/monthstatssettings.h"

#include <QDir>
#include <algorithm>

#include "common/sondelsettings.h"
#include "desktop/data/datafilename.h"
#include "platform/datapath.h"

namespace {

// Sorted without regard to case; names equal ignoring case are listed once.
QStringList SortedUnique(QStringList names) {
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // After the case-blind sort, names equal ignoring case sit next to each other, so unique keeps
  // one of each run.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
              names.end());
  return names;
}

QStringList EntryNames(const QString& folder) {
  // Hidden and system entries are listed too; only . and .. are left out.
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

QString TMonthStatsSettings::EffectiveDataPath() const {
  QString path = DataPath;
  // The dialog's own DataPath overrides the settings' path.
  if (path.isEmpty() && gSondelSettings) path = gSondelSettings->DataPath();
  return ToLocalSeparators(path);
}

void TMonthStatsSettings::ParseMonthName(const QString& name, int& year, int& month) {
  bool ok = false;
  // Characters 0 to 3 are read as the year and 5 to 6 as the month, skipping the one between.
  // Non-numeric text in either part gives 0.
  year = name.mid(0, 4).toInt(&ok);
  if (!ok) year = 0;
  month = name.mid(5, 2).toInt(&ok);
  if (!ok) month = 0;
}

void TMonthStatsSettings::LoadMonths() {
  Months.clear();
  QStringList names;
  for (const QString& name : EntryNames(EffectiveDataPath())) {
    int y = 0, m = 0;
    ParseMonthName(name, y, m);
    // Only names whose month part reads 1 to 12 are kept, which leaves out other folders and
    // files.
    if (m >= 1 && m <= 12) names.append(name);
  }
  names = SortedUnique(names);
  // Sorted ascending and then reversed: with the year leading and zero-padded months, the latest
  // month comes first.
  std::reverse(names.begin(), names.end());
  Months = names;
}

void TMonthStatsSettings::SelectMonth(const QString& monthText) {
  Receivers.clear();
  QString base = EffectiveDataPath();
  // With an empty base, MonthFolder is relative to the working directory.
  if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  MonthFolder = base + monthText;
  if (!MonthFolder.endsWith(QLatin1Char('/'))) MonthFolder += QLatin1Char('/');
  QStringList ids;
  for (const QString& name : EntryNames(MonthFolder)) {
    // Data files only: the report reads "<day>_<receiver>.drc"; receiver IDs
    // are kept to 25 characters.
    if (!name.contains(QLatin1Char('_'))) continue;
    // IDs that become equal once cut to 25 characters merge into one in SortedUnique.
    const QString id = ReceiverFromFileName(name).left(25);
    if (!id.isEmpty()) ids.append(id);
  }
  Receivers = SortedUnique(ids);
  ParseMonthName(monthText, Year, Month);
  // A month text that does not parse leaves Month at 0, which keeps Generate disabled.
  if (Month < 1 || Month > 12) Month = 0;
  UpdateButtons();
}

void TMonthStatsSettings::UpdateButtons() {
  GenerateEnabled = Year != 0 && Month != 0;
  SelectAllEnabled = SelectNoneEnabled = !Receivers.isEmpty();
}

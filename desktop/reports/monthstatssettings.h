#pragma once
// What the monthly report's settings frame shows and enables, without the
// widgets: the month folders of the data path (newest first), the receivers
// that have files in the chosen month, and the state of the buttons.

#include <QString>
#include <QStringList>

class TMonthStatsSettings {
 public:
  // The data path to look in; the settings' DataPath when empty.
  QString DataPath;

  QStringList Months;     // "YYYY-MM" folder names, newest first
  QStringList Receivers;  // receiver IDs of the chosen month, sorted
  QString MonthFolder;    // data path + month + "/"
  int Year = 0;           // 0: not chosen
  int Month = 0;

  bool GenerateEnabled = false;
  bool SelectAllEnabled = false;
  bool SelectNoneEnabled = false;

  void RefreshView() {
    LoadMonths();
    UpdateButtons();
  }
  // Entries whose name gives no month 1..12 are not listed.
  void LoadMonths();
  void SelectMonth(const QString& monthText);
  void UpdateButtons();

  // "2007-11" -> 2007 and 11; 0 for a part that is not a number.
  static void ParseMonthName(const QString& name, int& year, int& month);

 private:
  QString EffectiveDataPath() const;
};

#pragma once
// A month calendar that marks the days with data: weekday header, then the days
// of the selected day's month. Only days with data can be selected; a range of
// days (SelectedDays) is drawn in blue. Arrow keys move among days with data,
// PageUp and PageDown change the month.
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;

enum TDateCaptionFormat {
  dacNone,
  dacMonth,
  dacYear,
  dacMonthYear,
  dacYearMonth,
  dacDayMonthYear,
  dacDayYearMonth,
  dacYearMonthDay,
  dacYearDayMonth,
  dacMonthYearDay,
  dacMonthDayYear
};

class TDataAvailCalendar : public QWidget {
  Q_OBJECT
 public:
  explicit TDataAvailCalendar(QWidget* parent = nullptr);

  static constexpr int kColWidth = 25;
  static constexpr int kRowHeight = 15;

  int SelectedYear() const { return fYear; }
  void SetSelectedYear(int year);  // 1990..2300, others ignored
  int SelectedJulian() const { return fJulian; }
  void SetSelectedJulian(int day);  // 1..days of the year, others ignored
  QLabel* DateCaption = nullptr;
  TDateCaptionFormat CaptionFormat = dacMonthYear;
  // Asked for each day drawn or clicked: year, day of the year -> has data.
  std::function<bool(int year, int day)> OnDataAvailCheck;
  QColor DataAvailColor = Qt::green;
  QColor SelectedDayColor = Qt::gray;
  QColor SelectDayBorderColor = Qt::red;
  QStringList SelectedDays;  // "year=day", sorted, no duplicates

  void NextMonth();
  void PriorMonth();
  void ClearRange();
  // Days from fromDate to toDate inclusive (both day numbers); none when equal.
  int SelectRange(double toDate, double fromDate);
  QString CaptionText() const;

  // Day of the year shown in a cell, 0 for an empty cell (row 1..6, col 0..6).
  int DayAt(int row, int col) const;
  // Selects the day of the cell when it has data; true when it did.
  bool SelectCell(int row, int col);
  bool HasData(int day) const;
  // Answers of OnDataAvailCheck are kept for the month shown; a caller whose
  // files changed makes the calendar ask again.
  void ForgetDataDays();

 signals:
  // A day was picked by the user (click or key).
  void DaySelected();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QSize sizeHint() const override;

 private:
  void Changed();
  int MonthOfSelected() const;
  int FirstWeekday() const;  // 1 = Sunday
  int fYear = 2000;
  int fJulian = 1;
  mutable QHash<int, bool> fDataDays;  // year * 1000 + day of the year -> has data
  mutable int fDataMonth = 0;          // year * 100 + month the answers belong to
};

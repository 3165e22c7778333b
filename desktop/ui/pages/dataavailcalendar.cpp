/*
 * Draws one month as a 7-column grid, with the weekday header in row 0 and up to six week rows,
 * and lets the user pick only days that OnDataAvailCheck reports as having data. The state is a
 * year and a day of that year. The shown month is derived from them, and DayAt maps cells to days
 * of the year for painting, clicks and keys alike. Answers of the check are cached for the shown
 * month, and every selection change rewrites the optional DateCaption label.
 */
#include "desktop/ui/pages/dataavailcalendar.h"

#include "nvlib/nvdateutils.h"
#include "platform/datetimeformat.h"
#include "platform/daynumber.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
QString DayEntry(int year, int day) { return QString::number(year) + QLatin1Char('=') + QString::number(day); }
}  // namespace

TDataAvailCalendar::TDataAvailCalendar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The fixed size is 176 x 106 pixels: seven columns of 25 and seven rows of 15, plus one pixel
  // for the closing border.
  setFixedSize(sizeHint());
}

QSize TDataAvailCalendar::sizeHint() const { return {7 * kColWidth + 1, 7 * kRowHeight + 1}; }

void TDataAvailCalendar::SetSelectedYear(int year) {
  if (year < 1990 || year > 2300) return;
  // The day is clamped before the year switches: day 366 of a leap year becomes day 365 of a
  // common one.
  if (fJulian > DaysInYear(year)) fJulian = DaysInYear(year);
  fYear = year;
  Changed();
}

void TDataAvailCalendar::SetSelectedJulian(int day) {
  // An out-of-range or unchanged day skips the repaint, but the caption is still rewritten.
  if (day >= 1 && day <= DaysInYear(fYear) && day != fJulian) {
    fJulian = day;
    update();
  }
  if (DateCaption) DateCaption->setText(CaptionText());
}

void TDataAvailCalendar::Changed() {
  update();
  if (DateCaption) DateCaption->setText(CaptionText());
}

int TDataAvailCalendar::MonthOfSelected() const {
  int y, m, d;
  // A day of the year becomes a month by decoding 1 January plus day - 1. Day 60 gives 1 March in
  // a common year and 29 February in a leap year.
  DecodeDate(EncodeDate(fYear, 1, 1) + (fJulian - 1), y, m, d);
  return m;
}

int TDataAvailCalendar::FirstWeekday() const { return DayOfTheWeek(EncodeDate(fYear, MonthOfSelected(), 1)); }

QString TDataAvailCalendar::CaptionText() const {
  // The month of the selected day in its own year (in a leap year the last
  // day of a month is still that month).
  const QString month = LongMonthName(MonthOfSelected()), year = QString::number(fYear);
  switch (CaptionFormat) {
    case dacMonth:
      return month;
    case dacYear:
      return year;
    case dacMonthYear:
      return month + QLatin1Char(' ') + year;
    case dacYearMonth:
      return year + QLatin1Char(' ') + month;
    default:
      return {};
  }
}

int TDataAvailCalendar::DayAt(int row, int col) const {
  if (row < 1 || row > 6 || col < 0 || col > 6) return 0;
  // Cell (1, 0) is day 1 of the month minus the weekday offset. When the month starts on a
  // Wednesday (FirstWeekday 4), row 1 column 3 gives 7 + 3 - 3 - 6 = 1. Numbers outside the month
  // leave the cell empty.
  const int number = row * 7 + col - (FirstWeekday() - 1) - 6;
  const int month = MonthOfSelected();
  if (number < 1 || number > DaysInAMonth(fYear, month)) return 0;
  return int(EncodeDate(fYear, month, number) - EncodeDate(fYear, 1, 1)) + 1;
}

bool TDataAvailCalendar::HasData(int day) const {
  if (!OnDataAvailCheck) return false;
  // One look at the files per month shown, not one per cell and paint.
  const int month = fYear * 100 + MonthOfSelected();
  if (month != fDataMonth) {
    fDataDays.clear();
    fDataMonth = month;
  }
  const int key = fYear * 1000 + day;
  const auto known = fDataDays.constFind(key);
  if (known != fDataDays.constEnd()) return *known;
  const bool has = OnDataAvailCheck(fYear, day);
  fDataDays.insert(key, has);
  return has;
}

void TDataAvailCalendar::ForgetDataDays() {
  fDataDays.clear();
  fDataMonth = 0;
  update();
}

bool TDataAvailCalendar::SelectCell(int row, int col) {
  const int day = DayAt(row, col);
  if (day == 0 || !HasData(day)) return false;
  SetSelectedJulian(day);
  return true;
}

void TDataAvailCalendar::NextMonth() {
  int y, m, d;
  DecodeDate(EncodeDate(fYear, 1, 1) + (fJulian - 1), y, m, d);
  // Adding the current month's length keeps the day of the month: day 15 (15 January) plus 31
  // gives day 46, 15 February. Past the year's end it wraps: day 354 of a common year plus 31 is
  // 385, which becomes day 20 of the next year.
  int day = fJulian + DaysInAMonth(fYear, m);
  int year = fYear;
  if (day > DaysInYear(year)) {
    day -= DaysInYear(year);
    ++year;
  }
  fYear = year;
  fJulian = qMin(day, DaysInYear(year));
  Changed();
}

void TDataAvailCalendar::PriorMonth() {
  int y, m, d;
  DecodeDate(EncodeDate(fYear, 1, 1) + (fJulian - 1), y, m, d);
  int year = fYear, month = m - 1;
  if (month < 1) {
    month = 12;
    --year;
  }
  // Subtracting the previous month's length works the same way backwards. Day 69 of a common year
  // (10 March) minus 28 gives 41, 10 February. From 10 January, 10 - 31 = -21, plus 365 for a
  // common prior year, gives day 344 of that year.
  int day = fJulian - DaysInAMonth(year, month);
  if (day <= 0) day += DaysInYear(year);
  fYear = year;
  fJulian = qBound(1, day, DaysInYear(year));
  Changed();
}

void TDataAvailCalendar::ClearRange() {
  SelectedDays.clear();
  update();
}

int TDataAvailCalendar::SelectRange(double toDate, double fromDate) {
  SelectedDays.clear();
  // Both ends are truncated to whole days. Entries carry each day's own year, so a range may cross
  // into another year, while painting looks up entries of the shown year only.
  const int from = int(fromDate), to = int(toDate);
  if (from != to) {
    for (int t = from; t <= to; ++t) {
      int y, m, d;
      DecodeDate(t, y, m, d);
      const QString entry = DayEntry(y, t - int(EncodeDate(y, 1, 1)) + 1);
      if (!SelectedDays.contains(entry)) SelectedDays.append(entry);
    }
    SelectedDays.sort();
  }
  update();
  return int(SelectedDays.size());
}

void TDataAvailCalendar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  static const char* kHeader[7] = {"S", "M", "T", "W", "T", "F", "S"};
  QFont normal = font();
  normal.setBold(false);
  QFont bold = normal;
  bold.setBold(true);
  const QColor headerBack = palette().color(QPalette::Active, QPalette::Highlight);
  const QColor headerText = palette().color(QPalette::Active, QPalette::HighlightedText);
  for (int col = 0; col < 7; ++col) {
    const QRect cell(col * kColWidth, 0, kColWidth, kRowHeight);
    p.fillRect(cell, headerBack);
    p.setPen(headerText);
    p.setFont(normal);
    p.drawText(cell, Qt::AlignCenter, QLatin1String(kHeader[col]));
  }
  const int month = MonthOfSelected();
  const int monthStart = int(EncodeDate(fYear, month, 1) - EncodeDate(fYear, 1, 1)) + 1;
  for (int row = 1; row <= 6; ++row)
    for (int col = 0; col < 7; ++col) {
      const QRect cell(col * kColWidth, row * kRowHeight, kColWidth, kRowHeight);
      const int day = DayAt(row, col);
      if (day == 0) continue;
      const bool data = HasData(day);
      const bool selected = day == fJulian;
      const bool inRange = SelectedDays.contains(DayEntry(fYear, day));
      QColor back = Qt::white, text = Qt::black;
      QFont f = normal;
      // A day in the range is blue whatever else holds. Otherwise a selected day with data takes
      // SelectedDayColor in bold, and any other day with data takes DataAvailColor in bold.
      if (inRange) {
        back = Qt::blue;
        text = Qt::white;
      } else if (data && selected) {
        back = SelectedDayColor;
        text = Qt::white;
        f = bold;
      } else if (data) {
        back = DataAvailColor;
        f = bold;
      }
      p.fillRect(cell, back);
      // The selected day always gets its border, even inside the range or without data.
      if (selected) {
        p.setPen(QPen(SelectDayBorderColor, 1));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
      }
      p.setPen(text);
      p.setFont(f);
      // Cells show the day of the month: the day of the year minus the month's first day of the
      // year, plus one.
      p.drawText(cell, Qt::AlignCenter, QString::number(day - monthStart + 1));
    }
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TDataAvailCalendar::mousePressEvent(QMouseEvent* event) {
  // Clicks on the header fall in row 0, for which DayAt gives 0, so they select nothing.
  const int col = int(event->position().x()) / kColWidth;
  const int row = int(event->position().y()) / kRowHeight;
  if (SelectCell(row, col)) emit DaySelected();
}

void TDataAvailCalendar::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Right:
      step = 1;
      break;
    case Qt::Key_Up:
      step = -7;
      break;
    case Qt::Key_Down:
      step = 7;
      break;
    case Qt::Key_PageUp:
      PriorMonth();
      // PageUp and PageDown report a selection even when the new day has no data.
      emit DaySelected();
      return;
    case Qt::Key_PageDown:
      NextMonth();
      emit DaySelected();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // To the next day with data in that direction, within the year.
  for (int day = fJulian + step; day >= 1 && day <= DaysInYear(fYear); day += step)
    if (HasData(day)) {
      SetSelectedJulian(day);
      emit DaySelected();
      return;
    }
}

/*
 * Fills a combo box with a fixed set of alarm time limits, each item carrying its minutes as data,
 * and reads or selects a limit by those minutes.
 */
#include "desktop/ui/pages/timelimits.h"

#include <QComboBox>

void FillTimeLimits(QComboBox* box) {
  static const struct {
    const char* caption;
    int minutes;
  } kChoices[] = {{"<Select a time limit>", -1},
                  {"No Alarms", 0},
                  {"5 Minutes", 5},
                  {"10 Minutes", 10},
                  {"30 Minutes", 30},
                  {"1 Hour", 60},
                  {"2 Hours", 120},
                  {"4 Hours", 240},
                  {"8 Hours", 480}};
  box->clear();
  for (const auto& choice : kChoices) box->addItem(QString::fromLatin1(choice.caption), choice.minutes);
}

bool SelectedTimeLimit(const QComboBox* box, int& minutes) {
  // Fails only when no item is current. The prompt item succeeds with -1.
  if (box->currentIndex() < 0) return false;
  minutes = box->currentData().toInt();
  return true;
}

void SelectTimeLimit(QComboBox* box, int minutes) {
  // Starts at 1 so the prompt is never picked. An unknown value leaves the current item unchanged.
  for (int i = 1; i < box->count(); ++i)
    if (box->itemData(i).toInt() == minutes) {
      box->setCurrentIndex(i);
      return;
    }
}

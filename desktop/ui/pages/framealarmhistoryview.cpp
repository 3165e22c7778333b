/*
 * Holds one report memo that fills the page without margins, under the caption "Alarm History";
 * nothing is loaded into it here.
 */
#include "desktop/ui/pages/framealarmhistoryview.h"

#include "desktop/ui/pages/reportmemo.h"

#include <QVBoxLayout>

TframeAlarmHistoryView::TframeAlarmHistoryView(QWidget* owner) : TframeBase(owner) {
  memAlarmHistory = NewReportMemo(QStringLiteral("memAlarmHistory"), false, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memAlarmHistory);
}

QString TframeAlarmHistoryView::GetCaption() { return QStringLiteral("Alarm History"); }

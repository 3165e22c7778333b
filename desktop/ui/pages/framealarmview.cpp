#include "framealarmview.h"

#include "reportmemo.h"

#include "desktop/service_link/rftcpclient.h"

#include <QVBoxLayout>

TframeAlarmView::TframeAlarmView(QWidget* owner) : TframeBase(owner) {
  memAlarmStatus = NewReportMemo(QStringLiteral("memAlarmStatus"), true, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memAlarmStatus);
}

QString TframeAlarmView::GetCaption() { return QStringLiteral("Alarm Status"); }

void TframeAlarmView::Initialize() {
  TframeBase::Initialize();
  LoadReport();
}

bool TframeAlarmView::Activate() {
  const bool result = TframeBase::Activate();
  SetWindowCaption(QStringLiteral("Alarm Status"));
  return result;
}

void TframeAlarmView::Refresh(bool full) {
  TframeBase::Refresh(full);
  LoadReport();
}

void TframeAlarmView::LoadReport() {
  // A fresh list each time: the failure lines are appended, and must not pile up in the page.
  QStringList lines;
  gTcpClient->GetAlarmReport(lines);
  SetMemoLines(memAlarmStatus, lines);
}

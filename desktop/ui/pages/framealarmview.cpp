/*
 * Shows the logging service's alarm report in one memo. Initialize, Activate and Refresh ask the
 * TCP client for a fresh report, while ServiceStatusChanged reuses the current service status.
 * Both paths end in ShowAlarms, which shows a no-connection report or the alarm lines.
 */
#include "desktop/ui/pages/framealarmview.h"

#include "desktop/ui/pages/reportmemo.h"

#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/serviceloss.h"
#include "desktop/ui/servicewatch.h"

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
  LoadReport();  // never an old list when coming back
  return result;
}

void TframeAlarmView::Refresh(bool full) {
  TframeBase::Refresh(full);
  LoadReport();
}

void TframeAlarmView::ServiceStatusChanged() {
  const TServiceStatus& status = CurrentServiceStatus();
  ShowAlarms(status.Reachable, status.Alarms);
}

void TframeAlarmView::LoadReport() {
  // A fresh list each time: the failure lines are appended, and must not pile up in the page.
  QStringList lines;
  const bool answered = gTcpClient->GetAlarmReport(lines);
  ShowAlarms(answered, lines);
}

// Blank lines are dropped: ["", "  ", "Tx7 high"] shows only "Tx7 high", and an answer with only
// blank lines shows "No active alarms".
void TframeAlarmView::ShowAlarms(bool answered, const QStringList& lines) {
  if (!answered) {
    TServiceStatus lost = CurrentServiceStatus();
    // The report names the client's service address, not whatever host the status held.
    lost.Host = gTcpClient->GetServiceIP();
    SetMemoLines(memAlarmStatus, NoConnectionReport(lost));
    return;
  }
  QStringList alarms;
  for (const QString& line : lines)
    if (!line.trimmed().isEmpty()) alarms << line;
  SetMemoLines(memAlarmStatus, alarms.isEmpty() ? QStringList{QStringLiteral("No active alarms")} : alarms);
}

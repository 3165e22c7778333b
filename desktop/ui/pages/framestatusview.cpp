/*
 * Shows the logging service's status report in a text memo and reloads it on Initialize, on
 * Refresh and on a service status change. When the service cannot be reached, the no-connection
 * report is shown instead.
 */
#include "desktop/ui/pages/framestatusview.h"

#include "desktop/ui/pages/reportmemo.h"

#include "desktop/service_link/rftcpclient.h"
#include "desktop/ui/serviceloss.h"
#include "desktop/ui/servicewatch.h"

#include <QVBoxLayout>

TframeStatusView::TframeStatusView(QWidget* owner) : TframeBase(owner) {
  memStatus = NewReportMemo(QStringLiteral("memStatus"), true, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memStatus);
}

QString TframeStatusView::GetCaption() { return QStringLiteral("Data Logging Status"); }

void TframeStatusView::Initialize() {
  TframeBase::Initialize();
  LoadStatus();
}

void TframeStatusView::Refresh(bool full) {
  TframeBase::Refresh(full);
  LoadStatus();
}

void TframeStatusView::ServiceStatusChanged() {
  const TServiceStatus& status = CurrentServiceStatus();
  if (status.Reachable)
    LoadStatus();
  else
    SetMemoLines(memStatus, NoConnectionReport(status));
}

void TframeStatusView::LoadStatus() {
  QStringList lines;
  // Only a failed request that also returned no lines counts as no connection. Lines that come
  // back with a failure are still shown.
  if (!gTcpClient->GetStatus(lines) && lines.isEmpty()) {
    // No connection at all: say so, rather than keep showing an old report.
    TServiceStatus lost = CurrentServiceStatus();
    // The report names the address the client is set to, not the one that was last checked.
    lost.Host = gTcpClient->GetServiceIP();
    lines = NoConnectionReport(lost);
  }
  SetMemoLines(memStatus, lines);
}

/*
 * Shows the logging service's configuration check as text in a report memo, with a button that
 * copies all of it to the clipboard. The check is fetched again on Initialize and on every
 * Refresh, after the base class has done its own work.
 */
#include "desktop/ui/pages/framealarmconfigtest.h"

#include "desktop/ui/pages/reportmemo.h"

#include "desktop/service_link/rftcpclient.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TframeAlarmConfigTest::TframeAlarmConfigTest(QWidget* owner) : TframeBase(owner) {
  memConfigTest = NewReportMemo(QStringLiteral("memConfigTest"), true, this);
  btnCopyToClipboard = new QPushButton(QStringLiteral("Copy To Clipboard"), this);
  btnCopyToClipboard->setObjectName(QStringLiteral("btnCopyToClipboard"));
  connect(btnCopyToClipboard, &QPushButton::clicked, this, [this] {
    // copy() takes only the current selection, so everything is selected first; the selection
    // stays visible afterwards.
    memConfigTest->selectAll();
    memConfigTest->copy();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnCopyToClipboard);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 6, 6);
  layout->addWidget(memConfigTest, 1);
  layout->addLayout(buttons);
}

QString TframeAlarmConfigTest::GetCaption() { return QStringLiteral("Configuration Check"); }

void TframeAlarmConfigTest::Initialize() {
  TframeBase::Initialize();
  LoadCheck();
}

void TframeAlarmConfigTest::Refresh(bool full) {
  TframeBase::Refresh(full);
  LoadCheck();
}

void TframeAlarmConfigTest::LoadCheck() {
  // An unreachable service leaves the list empty (a real reply ends with its
  // closing line): the page keeps the check it showed before.
  QStringList lines;
  gTcpClient->GetConfigTest(lines);
  if (!lines.isEmpty()) SetMemoLines(memConfigTest, lines);
}

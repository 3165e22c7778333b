/*
 * Lists the available reports and shows the chosen one's settings beside the list. Each list item
 * carries a TRfReporterLayout pointer in its UserRole data; Initialize creates these pointers and
 * Finalize deletes them. A double click looks up the pointer and lets the layout place its
 * settings frame in pnlReportSettings.
 */
#include "desktop/ui/pages/framereportselectorview.h"

#include "desktop/ui/pages/reportframemonthstats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

// Registers the pointer type so that a QVariant can hold it in an item's data.
Q_DECLARE_METATYPE(TRfReporterLayout*)

void TRFMonthlyStatsLayout::ShowSettings(QWidget* parent) {
  // Looking the frame up by name lets repeated double clicks reuse one frame instead of adding a
  // new one each time.
  auto* frame = parent->findChild<TreportFrameMonthStats*>(QStringLiteral("reportFrameMonthStats"));
  if (!frame) {
    frame = new TreportFrameMonthStats(parent);
    // The panel gets a margin-free vertical layout the first time a frame is added to it.
    if (!parent->layout()) {
      auto* layout = new QVBoxLayout(parent);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(frame);
  }
  frame->show();
  // The frame's view is refreshed each time it is shown.
  frame->RefreshView();
}

TFrameReportSelectorView::TFrameReportSelectorView(QWidget* owner) : TframeBase(owner) {
  auto* Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(25);
  auto* Label2 = new QLabel(QStringLiteral("Available Reports"), Panel1);
  Label2->setObjectName(QStringLiteral("Label2"));
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(5, 0, 5, 0);
  top->addWidget(Label2);
  lbReports = new QListWidget(this);
  lbReports->setObjectName(QStringLiteral("lbReports"));
  lbReports->setFixedWidth(137);
  auto* Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  pnlReportSettings = new QFrame(Panel2);
  pnlReportSettings->setObjectName(QStringLiteral("pnlReportSettings"));
  static_cast<QFrame*>(pnlReportSettings)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* settingsLayout = new QVBoxLayout(Panel2);
  settingsLayout->setContentsMargins(5, 5, 5, 5);
  settingsLayout->addWidget(pnlReportSettings);
  auto* body = new QHBoxLayout;
  body->addWidget(lbReports);
  body->addWidget(Panel2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel1);
  layout->addLayout(body, 1);
  connect(lbReports, &QListWidget::itemDoubleClicked, this, &TFrameReportSelectorView::lbReportsDblClick);
}

QString TFrameReportSelectorView::GetCaption() { return QStringLiteral("Report Selector"); }

void TFrameReportSelectorView::Initialize() {
  TframeBase::Initialize();
  auto* item = new QListWidgetItem(QStringLiteral("Monthly Stats"), lbReports);
  TRfReporterLayout* layout = new TRFMonthlyStatsLayout;
  // The item holds only the pointer and never deletes it; Finalize does that.
  item->setData(Qt::UserRole, QVariant::fromValue(layout));
}

void TFrameReportSelectorView::Finalize() {
  TframeBase::Finalize();
  for (int i = 0; i < lbReports->count(); ++i)
    delete lbReports->item(i)->data(Qt::UserRole).value<TRfReporterLayout*>();
  lbReports->clear();
}

void TFrameReportSelectorView::lbReportsDblClick() {
  const int row = lbReports->currentRow();
  // Nothing happens unless there is a current row and it is selected.
  if (row < 0 || row >= lbReports->count() || !lbReports->item(row)->isSelected()) return;
  if (auto* layout = lbReports->item(row)->data(Qt::UserRole).value<TRfReporterLayout*>())
    layout->ShowSettings(pnlReportSettings);
}

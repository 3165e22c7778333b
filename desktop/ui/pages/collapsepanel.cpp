/*
 * A header tool button sits above a body widget. Clicking the header flips the body's visibility
 * and the arrow, unless unfolding has been forbidden.
 */
#include "desktop/ui/pages/collapsepanel.h"

#include <QToolButton>
#include <QVBoxLayout>

TCollapsePanel::TCollapsePanel(const QString& caption, QWidget* parent)
    : QWidget(parent), fHeader(new QToolButton(this)), fBody(new QWidget(this)) {
  fHeader->setText(caption);
  fHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fHeader->setArrowType(Qt::DownArrow);
  fHeader->setAutoRaise(true);
  fHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont bold = fHeader->font();
  bold.setBold(true);
  fHeader->setFont(bold);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(fHeader);
  layout->addWidget(fBody);
  connect(fHeader, &QToolButton::clicked, this, &TCollapsePanel::HeaderClick);
}

void TCollapsePanel::SetExpanded(bool expanded) {
  fExpanded = expanded;
  fBody->setVisible(expanded);
  fHeader->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}

void TCollapsePanel::HeaderClick() {
  // Only unfolding is blocked, so a panel can still fold. SetExpanded ignores the permission, so
  // code may unfold the panel anyway.
  if (!fExpanded && !fExpandAllowed) return;
  SetExpanded(!fExpanded);
}

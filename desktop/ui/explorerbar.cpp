/*
 * Builds the navigation bar in three layers: a scroll area holds a pane, the pane holds
 * collapsible sections, and each section holds buttons tied to a QAction. A button copies its
 * action's enabled and visible state whenever the action changes. A click reports the button
 * through its section's ItemClicked signal and then fires the action if it is enabled. A section
 * shows or hides its body through a checkable header. Object names let the bar find a section
 * again and let one stylesheet on the bar colour every part.
 */
#include "desktop/ui/explorerbar.h"

#include <QAction>
#include <QVBoxLayout>

TExplorerItem::TExplorerItem(QAction* action, const QString& caption, const QIcon& icon, int tag, QWidget* parent)
    : QToolButton(parent), fAction(action), fTag(tag) {
  setObjectName(QStringLiteral("ExplorerItem"));
  // An empty caption falls back to the action's text, read once here; FollowAction copies only
  // enabled and visible, so a later change of the action's text never reaches this button.
  setText(caption.isEmpty() ? action->text() : caption);
  setIcon(icon);
  setIconSize(QSize(16, 16));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setAutoRaise(true);
  setFocusPolicy(Qt::StrongFocus);  // reachable with Tab, marked when it has the focus
  setCursor(Qt::PointingHandCursor);
  // Long captions are cut at the bar's edge rather than widening the bar.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setMinimumWidth(40);
  connect(action, &QAction::changed, this, &TExplorerItem::FollowAction);
  connect(this, &QToolButton::clicked, this, [this] {
    // The item is announced before the action runs, so a listener can read this item's Tag while
    // the shared action's handler works.
    emit ItemClicked(this);
    if (fAction->isEnabled()) fAction->trigger();
  });
  // Called once here so the button starts in the action's current state instead of waiting for the
  // first changed signal.
  FollowAction();
}

void TExplorerItem::FollowAction() {
  setEnabled(fAction->isEnabled());
  setVisible(fAction->isVisible());
}

TExplorerSection::TExplorerSection(const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent), fHeader(new QToolButton(this)), fBody(new QWidget(this)), fBodyLayout(new QVBoxLayout(fBody)) {
  setObjectName(name);
  fHeader->setObjectName(QStringLiteral("ExplorerHeader"));
  fHeader->setText(caption);
  fHeader->setCheckable(true);
  // Checked means expanded: a new section starts open with a down arrow.
  fHeader->setChecked(true);
  fHeader->setArrowType(Qt::DownArrow);
  fHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fHeader->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  fHeader->setMinimumWidth(40);
  fHeader->setAutoRaise(true);
  fBody->setObjectName(QStringLiteral("ExplorerBody"));
  fBodyLayout->setContentsMargins(4, 2, 2, 4);
  fBodyLayout->setSpacing(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fHeader);
  layout->addWidget(fBody);
  // SetExpanded only changes the check state and this handler does the rest, so clicks and code
  // take one path; setting the state it already has emits neither toggled nor ExpandedChanged.
  connect(fHeader, &QToolButton::toggled, this, [this](bool on) {
    fHeader->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    fBody->setVisible(on);
    emit ExpandedChanged(on);
  });
}

QString TExplorerSection::Caption() const { return fHeader->text(); }

bool TExplorerSection::Expanded() const { return fHeader->isChecked(); }

void TExplorerSection::SetExpanded(bool expanded) { fHeader->setChecked(expanded); }

TExplorerItem* TExplorerSection::AddItem(QAction* action, const QIcon& icon, const QString& caption, int tag) {
  auto* item = new TExplorerItem(action, caption, icon, tag, fBody);
  fBodyLayout->addWidget(item);
  connect(item, &TExplorerItem::ItemClicked, this, &TExplorerSection::ItemClicked);
  return item;
}

void TExplorerSection::SetContent(QWidget* widget) {
  // The body becomes the widget's parent and deletes it with itself; the widget is placed below
  // any items added earlier.
  widget->setParent(fBody);
  fBodyLayout->addWidget(widget);
}

void TExplorerSection::Clear() {
  // Only TExplorerItem children are deleted, so a widget given through SetContent stays.
  for (TExplorerItem* item : Items()) delete item;
}

QList<TExplorerItem*> TExplorerSection::Items() const {
  return fBody->findChildren<TExplorerItem*>(QString(), Qt::FindDirectChildrenOnly);
}

TExplorerBar::TExplorerBar(QWidget* parent) : QScrollArea(parent), fPane(new QWidget), fLayout(new QVBoxLayout(fPane)) {
  setObjectName(QStringLiteral("ebControl"));
  fPane->setObjectName(QStringLiteral("ExplorerPane"));
  fLayout->setContentsMargins(6, 8, 6, 8);
  fLayout->setSpacing(10);
  // The stretch stays last: AddSection inserts at count() - 1, so sections pack at the top in the
  // order added (with two sections the layout holds section, section, stretch, and a third goes in
  // at index 2).
  fLayout->addStretch(1);
  setWidget(fPane);
  // The pane follows the viewport's width, and with no horizontal scrolling, long captions are cut
  // by the items' Ignored size policy.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // Colours of the bar: a pale pane with section headers in the highlight tone.
  setStyleSheet(QStringLiteral(
      "#ExplorerPane { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7ba2e7, stop:1 #6375d6); }"
      "#ExplorerHeader { color: #215dc6; font-weight: bold; text-align: left; padding: 4px 6px;"
      "  border: none; border-top-left-radius: 4px; border-top-right-radius: 4px;"
      "  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #ffffff, stop:1 #c6d3f7); }"
      "#ExplorerHeader:hover { color: #428eff; }"
      "#ExplorerBody { background: #d6dff7; border: 1px solid #ffffff; border-top: none; }"
      "#ExplorerItem { color: #215dc6; border: none; padding: 2px; text-align: left; }"
      "#ExplorerItem:hover { color: #428eff; text-decoration: underline; }"
      "#ExplorerItem:disabled { color: #8c9cc7; }"
      // The stylesheet hides the style's own focus frame: keyboard users need one.
      "#ExplorerItem:focus { border: 1px dotted #215dc6; border-radius: 2px; }"
      "#ExplorerHeader:focus { border: 1px dotted #215dc6; }"));
}

TExplorerSection* TExplorerBar::AddSection(const QString& name, const QString& caption) {
  auto* section = new TExplorerSection(name, caption, fPane);
  fLayout->insertWidget(fLayout->count() - 1, section);
  return section;
}

TExplorerSection* TExplorerBar::Section(const QString& name) const {
  // Looks a section up by the name given to AddSection; nullptr when none has it.
  return fPane->findChild<TExplorerSection*>(name, Qt::FindDirectChildrenOnly);
}

#pragma once
// The navigation bar on the left of the desktop window: collapsible sections of
// command items. An item runs an action; it shows the action's state (enabled,
// visible) but may carry its own caption, image and tag (receiver items share one
// action and differ by caption and tag).
#include <QIcon>
#include <QScrollArea>
#include <QToolButton>

class QAction;
class QVBoxLayout;

class TExplorerItem : public QToolButton {
  Q_OBJECT
 public:
  TExplorerItem(QAction* action, const QString& caption, const QIcon& icon, int tag, QWidget* parent);
  QAction* Action() const { return fAction; }
  int Tag() const { return fTag; }

 signals:
  void ItemClicked(TExplorerItem* item);

 private:
  void FollowAction();
  QAction* fAction;
  int fTag;
};

class TExplorerSection : public QWidget {
  Q_OBJECT
 public:
  TExplorerSection(const QString& name, const QString& caption, QWidget* parent);

  QString Caption() const;
  bool Expanded() const;
  void SetExpanded(bool expanded);
  // Adds an item; the caption defaults to the action's text.
  TExplorerItem* AddItem(QAction* action, const QIcon& icon, const QString& caption = QString(), int tag = 0);
  // Hosts a widget of its own in place of items (the chart legend).
  void SetContent(QWidget* widget);
  void Clear();
  QList<TExplorerItem*> Items() const;

 signals:
  void ExpandedChanged(bool expanded);
  void ItemClicked(TExplorerItem* item);

 private:
  QToolButton* fHeader;
  QWidget* fBody;
  QVBoxLayout* fBodyLayout;
};

class TExplorerBar : public QScrollArea {
  Q_OBJECT
 public:
  explicit TExplorerBar(QWidget* parent = nullptr);
  TExplorerSection* AddSection(const QString& name, const QString& caption);
  TExplorerSection* Section(const QString& name) const;

 private:
  QWidget* fPane;
  QVBoxLayout* fLayout;
};

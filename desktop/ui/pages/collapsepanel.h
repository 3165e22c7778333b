#pragma once
// A captioned panel whose body folds away under its header; it may be told to
// refuse unfolding (the transmitter page's alarm panels while alarms are off).
#include <QWidget>

class QToolButton;

class TCollapsePanel : public QWidget {
  Q_OBJECT
 public:
  TCollapsePanel(const QString& caption, QWidget* parent = nullptr);
  QWidget* Body() const { return fBody; }
  bool Expanded() const { return fExpanded; }
  void SetExpanded(bool expanded);
  void SetExpandAllowed(bool allowed) { fExpandAllowed = allowed; }
  // What a click on the header does.
  void HeaderClick();

 private:
  QToolButton* fHeader;
  QWidget* fBody;
  bool fExpanded = true;
  bool fExpandAllowed = true;
};

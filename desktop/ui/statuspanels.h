#pragma once
// The desktop window's status bar: a fixed row of text panels addressed by index,
// the way pages report their results ("Settings Saved" goes to panel 2).
#include <QStatusBar>
#include <QVector>

class QLabel;

class TStatusPanels : public QStatusBar {
  Q_OBJECT
 public:
  // widths: one entry per panel; the last panel takes the remaining width.
  explicit TStatusPanels(const QVector<int>& widths, QWidget* parent = nullptr);

  int PanelCount() const { return fPanels.size(); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);

 private:
  QVector<QLabel*> fPanels;
};

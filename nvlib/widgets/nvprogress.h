#pragma once
// Reusable progress panel handed to long operations (optional, not owned).
// It never lets events run: long work runs on a worker thread and its state
// reaches the panel through the GUI thread's own event loop.

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;

class TNVProgressBar : public QFrame {
  Q_OBJECT
 public:
  explicit TNVProgressBar(QWidget* parent = nullptr);

  QString Caption() const;
  void SetCaption(const QString& text);
  int Min() const;
  void SetMin(int value);
  int Max() const;
  void SetMax(int value);
  int Position() const;
  // Also updates the percentage text.
  void SetPosition(int value);
  // Shows a whole state at once (work on another thread reports through
  // this from the GUI thread's timer).
  void ShowState(const QString& caption, int min, int max, int position);

  QLabel* lblCaption;
  QProgressBar* pbProgressBar;
  QLabel* lblPercentage;

 private:
  void ShowPercentage();
};

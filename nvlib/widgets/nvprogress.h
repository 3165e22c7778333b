#pragma once
// Reusable progress panel handed to long operations (optional, not owned).

#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;

class TNVProgressBar : public QFrame {
  Q_OBJECT
 public:
  explicit TNVProgressBar(QWidget* parent = nullptr);

  QString Caption() const;
  // Lets pending events run so the new text shows at once.
  void SetCaption(const QString& text);
  int Min() const;
  void SetMin(int value);
  int Max() const;
  void SetMax(int value);
  int Position() const;
  // Also updates the percentage text and lets pending events run.
  void SetPosition(int value);
  // Shows a whole state at once, without letting events run (work on another
  // thread reports through this from the GUI thread's timer).
  void ShowState(const QString& caption, int min, int max, int position);

  QLabel* lblCaption;
  QProgressBar* pbProgressBar;
  QLabel* lblPercentage;

 private:
  void ShowPercentage();
};

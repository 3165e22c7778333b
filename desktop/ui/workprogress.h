#pragma once
// Long work (reading data files, exports, reports, the debug walk) runs on a
// worker thread. The worker reports to a TWorkProgress; the GUI thread shows
// those reports on a progress panel from its own timer, so the window never
// waits for the work and nothing re-enters a page in the middle of it.
#include "desktop/data/rfprogress.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>

class TNVProgressBar;

// Thrown on the worker at its next report once the work was cancelled.
struct TWorkCancelled {};

class TWorkProgress final : public TRfProgress {
 public:
  void SetCaption(const QString& text) override;
  void SetMin(int value) override;
  void SetMax(int value) override;
  void SetPosition(int value) override;

  // Asked from the GUI thread; the worker stops at its next report.
  void Cancel() { fCancelled = true; }
  bool Cancelled() const { return fCancelled; }

  struct TState {
    QString Caption;
    int Min = 0, Max = 100, Position = 0;
    quint64 Changes = 0;  // counts every report
  };
  TState State() const;

 private:
  void ThrowIfCancelled() const;
  mutable QMutex fMutex;
  TState fState;
  std::atomic<bool> fCancelled{false};
};

// Copies a work's progress onto a panel every 50 ms while it runs.
class TProgressMirror : public QObject {
  Q_OBJECT
 public:
  explicit TProgressMirror(QObject* parent = nullptr);
  void Start(std::shared_ptr<TWorkProgress> progress, TNVProgressBar* panel);
  // Shows the last state once more and stops.
  void Stop();

 private:
  void Show();
  QTimer fTimer;
  std::shared_ptr<TWorkProgress> fProgress;
  QPointer<TNVProgressBar> fPanel;
  quint64 fShown = ~quint64(0);
};

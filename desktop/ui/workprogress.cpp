/*
 * Worker reports go into a mutex-guarded state with a change count; a GUI-thread mirror polls it
 * every 50 ms, repaints only when the count moved, and Stop flushes the last state.
 */
#include "desktop/ui/workprogress.h"

#include "nvlib/widgets/nvprogress.h"

void TWorkProgress::ThrowIfCancelled() const {
  // Checked at the start of each report, so a cancelled job unwinds from inside its own progress
  // call.
  if (fCancelled) throw TWorkCancelled{};
}

void TWorkProgress::SetCaption(const QString& text) {
  ThrowIfCancelled();
  QMutexLocker lock(&fMutex);
  fState.Caption = text;
  // Every report bumps the count, so the mirror sees a change even when a value repeats.
  ++fState.Changes;
}

void TWorkProgress::SetMin(int value) {
  ThrowIfCancelled();
  QMutexLocker lock(&fMutex);
  fState.Min = value;
  ++fState.Changes;
}

void TWorkProgress::SetMax(int value) {
  ThrowIfCancelled();
  QMutexLocker lock(&fMutex);
  fState.Max = value;
  ++fState.Changes;
}

void TWorkProgress::SetPosition(int value) {
  ThrowIfCancelled();
  QMutexLocker lock(&fMutex);
  fState.Position = value;
  ++fState.Changes;
}

TWorkProgress::TState TWorkProgress::State() const {
  QMutexLocker lock(&fMutex);
  return fState;
}

TProgressMirror::TProgressMirror(QObject* parent) : QObject(parent) {
  fTimer.setInterval(50);
  connect(&fTimer, &QTimer::timeout, this, &TProgressMirror::Show);
}

void TProgressMirror::Start(std::shared_ptr<TWorkProgress> progress, TNVProgressBar* panel) {
  fProgress = std::move(progress);
  fPanel = panel;
  // The largest count, so the first poll shows the state even before any report (count 0).
  fShown = ~quint64(0);
  if (fPanel && fProgress) fTimer.start();
}

void TProgressMirror::Stop() {
  Show();
  fTimer.stop();
  fProgress.reset();
}

void TProgressMirror::Show() {
  // The QPointer turns null once the panel is destroyed, so later polls do nothing.
  if (!fPanel || !fProgress) return;
  const TWorkProgress::TState state = fProgress->State();
  if (state.Changes == fShown) return;
  fShown = state.Changes;
  fPanel->ShowState(state.Caption, state.Min, state.Max, state.Position);
}

#pragma once
// Work started on the pool's threads a few items ahead of the one taken in,
// taken in the order it was started: every result reaches the taker as a
// run one after the other would hand it over.

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

template <class T>
class TOrderedAhead {
 public:
  using TTake = std::function<void(T& result)>;

  explicit TOrderedAhead(TTake take, size_t ahead = 4) : fTake(std::move(take)), fAhead(ahead) {}
  // Nothing started outlives its starter (also when a take threw).
  ~TOrderedAhead() {
    for (QFuture<T>& f : fPending) f.waitForFinished();
  }
  TOrderedAhead(const TOrderedAhead&) = delete;
  TOrderedAhead& operator=(const TOrderedAhead&) = delete;

  // Starts work; then takes in the results that are ready, and the oldest
  // ones while more than `ahead` are waiting.
  template <class F>
  void Run(F work) {
    fPending.push_back(QtConcurrent::run(std::move(work)));
    while (fPending.size() > fAhead || (!fPending.empty() && fPending.front().isFinished())) TakeOldest();
  }
  // Takes in every result still to come.
  void Finish() {
    while (!fPending.empty()) TakeOldest();
  }

 private:
  void TakeOldest() {
    T result = fPending.front().result();
    fPending.pop_front();
    fTake(result);
  }
  TTake fTake;
  size_t fAhead;
  std::deque<QFuture<T>> fPending;
};

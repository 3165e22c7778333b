#include "desktop/data/listreadahead.h"

#include <algorithm>

TListReadAhead::TBatch* TListReadAhead::Covering(int index) {
  for (TBatch& b : fBatches)
    if (b.Covers(index)) return &b;
  return nullptr;
}

void TListReadAhead::Wait(TBatch& batch) {
  std::unique_lock<std::mutex> lock(fLock);
  fDone.wait(lock, [&batch] { return !batch.running; });
}

bool TListReadAhead::Take(int index, std::unique_ptr<TSondelSampleList>& list) {
  TBatch* b = Covering(index);
  if (!b) return false;
  const int k = index - b->first;
  {
    std::unique_lock<std::mutex> lock(fLock);
    fDone.wait(lock, [b, k] { return b->built > k || !b->running; });
    if (b->built <= k) return false;  // cut short or failed before it
  }
  if (b->taken[size_t(k)]) return false;
  b->taken[size_t(k)] = true;
  std::swap(b->lists[size_t(k)], list);
  return true;
}

void TListReadAhead::Start(TBatch& batch, int first, int count, const TBuild& build) {
  Wait(batch);
  batch.first = first;
  batch.count = count;
  batch.lists.resize(size_t(count));
  for (auto& list : batch.lists)
    if (!list) list = std::make_unique<TSondelSampleList>();
  batch.taken.assign(size_t(count), false);
  {
    std::lock_guard<std::mutex> lock(fLock);
    batch.built = 0;
    batch.running = true;
  }
  fThread.start([this, &batch, first, count, build] {
    // Nothing may leave this thread: a build that throws ends the batch
    // there, and the walk builds that list itself (and meets the error).
    for (int k = 0; k < count && !fCancel.load(std::memory_order_relaxed); ++k) {
      TSondelSampleList& list = *batch.lists[size_t(k)];
      try {
        list.Clear();
        build(first + k, list);
      } catch (...) {
        break;
      }
      std::lock_guard<std::mutex> lock(fLock);
      batch.built = k + 1;
      fDone.notify_all();
    }
    std::lock_guard<std::mutex> lock(fLock);
    batch.running = false;
    fDone.notify_all();
  });
}

TListReadAhead::TBatch* TListReadAhead::Passed(int index) {
  for (TBatch& b : fBatches)
    if (b.count == 0 || b.first + b.count <= index) return &b;
  return nullptr;
}

void TListReadAhead::Asked(int index, int count, const TBuild& build) {
  const bool forward = index == fLastAsked + 1;
  fLastAsked = index;
  if (!forward) return;
  // Every batch but the walk's own is kept queued ahead of it, so the
  // thread goes from one to the next without waiting for the walk.
  int next = index + 1;
  for (int n = 0; n < kBatches - 1 && next < count; ++n) {
    TBatch* b = Covering(next);
    if (!b) {
      b = Passed(index);
      if (!b) return;
      Start(*b, next, std::min(kBatch, count - next), build);
    }
    next = b->first + b->count;
  }
}

void TListReadAhead::Stop() {
  fCancel = true;
  for (TBatch& b : fBatches) {
    Wait(b);
    b.first = -1;
    b.count = 0;
  }
  fCancel = false;
  fLastAsked = -2;
}

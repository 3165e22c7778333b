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
  Wait(*b);
  const size_t k = size_t(index - b->first);
  if (b->taken[k]) return false;
  b->taken[k] = true;
  std::swap(b->lists[k], list);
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
    batch.running = true;
  }
  fThread.start([this, &batch, first, count, build] {
    for (int k = 0; k < count && !fCancel.load(std::memory_order_relaxed); ++k) {
      TSondelSampleList& list = *batch.lists[size_t(k)];
      list.Clear();
      build(first + k, list);
    }
    std::lock_guard<std::mutex> lock(fLock);
    batch.running = false;
    fDone.notify_all();
  });
}

void TListReadAhead::Asked(int index, int count, const TBuild& build) {
  const bool forward = index == fLastAsked + 1;
  fLastAsked = index;
  if (!forward || index + 1 >= count) return;
  TBatch* ahead = Covering(index + 1);
  if (!ahead) {
    ahead = fBatches[0].Covers(index) ? &fBatches[1] : &fBatches[0];
    Start(*ahead, index + 1, std::min(kBatch, count - index - 1), build);
  }
  // The batch after that one, in the other batch once the walk has left it.
  const int after = ahead->first + ahead->count;
  TBatch& other = ahead == &fBatches[0] ? fBatches[1] : fBatches[0];
  if (after < count && !other.Covers(after) && !other.Covers(index))
    Start(other, after, std::min(kBatch, count - after), build);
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

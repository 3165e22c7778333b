#pragma once
// Builds the sample lists of the minutes just after the one a forward walk
// has reached, a batch at a time on a thread of its own, while the walk works
// on the lists it has: decoding the scans again is most of a walk's work, and
// the second core is idle during it.
//
// Batches are built one after the other on that one thread, never on the
// walk's: the source needs only one reader for them. The walk waits for the
// list it asks for, not for the rest of its batch. A list the thread could
// not build (its build threw, or the batch was cut short) is not handed over:
// the walk builds it itself, and meets the error there.

#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "desktop/data/samplelist.h"

class TListReadAhead {
 public:
  // Fills the (emptied) list of a minute; runs on the read-ahead thread.
  using TBuild = std::function<void(int index, TSondelSampleList& list)>;

  TListReadAhead() { fThread.setMaxThreadCount(1); }
  ~TListReadAhead() { Stop(); }
  TListReadAhead(const TListReadAhead&) = delete;
  TListReadAhead& operator=(const TListReadAhead&) = delete;

  // The list of minute index when a batch built it: swapped into list, whose
  // old list is kept for reuse. False when there is none.
  bool Take(int index, std::unique_ptr<TSondelSampleList>& list);
  // The walk asked for minute index of count: when it goes forward, the
  // batches after it are started.
  void Asked(int index, int count, const TBuild& build);
  // Cuts short the batches being built, waits for them and forgets every
  // list built: before the minutes or the scans they come from change.
  void Stop();

 private:
  static constexpr int kBatch = 128;
  static constexpr int kBatches = 4;
  struct TBatch {
    int first = -1, count = 0;
    std::vector<std::unique_ptr<TSondelSampleList>> lists;
    std::vector<bool> taken;
    int built = 0;         // lists built so far, under fLock
    bool running = false;  // under fLock
    bool Covers(int index) const { return index >= first && index < first + count; }
  };
  void Start(TBatch& batch, int first, int count, const TBuild& build);
  void Wait(TBatch& batch);
  TBatch* Covering(int index);
  TBatch* Passed(int index);  // one the walk at index has left, or an unused one

  TBatch fBatches[kBatches];
  int fLastAsked = -2;
  std::mutex fLock;
  std::condition_variable fDone;
  std::atomic<bool> fCancel{false};
  QThreadPool fThread;
};

#pragma once
// Builds the sample lists of the minutes just after the one a forward walk
// has reached, a batch at a time on another thread, while the walk works on
// the lists it has: decoding the scans again is most of a walk's work, and
// the second core is idle during it.

#include <QFuture>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/data/samplelist.h"

class TListReadAhead {
 public:
  // Fills the (emptied) list of a minute with the source's reader of the
  // batch (0 or 1); runs on another thread, or on the caller's when it waits
  // for a batch that has not started.
  using TBuild = std::function<void(int reader, int index, TSondelSampleList& list)>;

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
  // Waits for a batch being built and forgets every list built: before the
  // minutes or the scans they come from change.
  void Stop();

 private:
  static constexpr int kBatch = 64;
  struct TBatch {
    int first = -1, count = 0;
    std::vector<std::unique_ptr<TSondelSampleList>> lists;
    std::vector<bool> taken;
    QFuture<void> done;
    bool Covers(int index) const { return index >= first && index < first + count; }
  };
  void Start(TBatch& batch, int first, int count, const TBuild& build);
  TBatch* Covering(int index);

  TBatch fBatches[2];
  int fLastAsked = -2;
  // One thread: the walk keeps the other core.
  QThreadPool fThread;
};

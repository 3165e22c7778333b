#include "desktop/service_link/sharethread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
class TSerialThread {
 public:
  TSerialThread() : fThread([this] { Loop(); }) {}
  // At exit: a check still inside libsmbclient is waited for (it ends at the
  // library's own timeout), since ending the process under it could crash
  // in the library's teardown; checks not yet begun are dropped.
  ~TSerialThread() {
    {
      const std::lock_guard lock(fMutex);
      fStopping = true;
    }
    fWake.notify_one();
    fThread.join();
  }

  void Post(std::function<void()> task) {
    {
      const std::lock_guard lock(fMutex);
      if (fStopping) return;
      fQueue.push_back(std::move(task));
    }
    fWake.notify_one();
  }

  bool Current() const { return std::this_thread::get_id() == fThread.get_id(); }

  int Waiting() {
    const std::lock_guard lock(fMutex);
    return int(fQueue.size());
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(fMutex);
        fWake.wait(lock, [this] { return fStopping || !fQueue.empty(); });
        if (fStopping) break;
        task = std::move(fQueue.front());
        fQueue.pop_front();
      }
      task();
    }
    std::deque<std::function<void()>> dropped;
    {
      const std::lock_guard lock(fMutex);
      dropped.swap(fQueue);
    }
  }

  std::mutex fMutex;
  std::condition_variable fWake;
  std::deque<std::function<void()>> fQueue;
  bool fStopping = false;
  std::thread fThread;  // last: it starts once the rest exists
};

TSerialThread& ShareThread() {
  static TSerialThread thread;
  return thread;
}
}  // namespace

bool TShareThread::OnShareThread() { return ShareThread().Current(); }

int TShareThread::Waiting() { return ShareThread().Waiting(); }

void TShareThread::Post(std::function<void()> task) { ShareThread().Post(std::move(task)); }

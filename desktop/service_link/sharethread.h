#pragma once
// The one thread on which this process calls libsmbclient. The library keeps
// process-wide state (its talloc stack, the loaded configuration) that it only
// guards when told that several threads use it, and the build this platform
// ships cannot be told so: two share checks at once corrupt that state. Every
// share check therefore runs here, one after the other, in the order asked.
//
// Jobs end in a QFuture. A job whose future was cancelled before its turn does
// not run; the result of one cancelled while it runs is dropped. The futures
// carry no runnable, so waiting on one never runs the job on the waiting
// thread (as waiting on a thread pool's future may).
#include <QFuture>
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class TShareThread {
 public:
  template <class Job>
  static auto Run(Job job) -> QFuture<std::invoke_result_t<Job&>> {
    using T = std::invoke_result_t<Job&>;
    static_assert(!std::is_void_v<T>, "a share job answers with a value");
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    Post([promise, job = std::move(job)]() mutable {
      if (!promise->isCanceled()) {
        try {
          promise->addResult(job());
        } catch (...) {
          promise->setException(std::current_exception());
        }
      }
      promise->finish();
    });
    return future;
  }

  // True when called on the share thread.
  static bool OnShareThread();
  // Jobs waiting for their turn (the one running not counted).
  static int Waiting();

 private:
  // A task posted while the process ends is dropped: its promise then ends cancelled.
  static void Post(std::function<void()> task);
};

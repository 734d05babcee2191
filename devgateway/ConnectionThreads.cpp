#include "ConnectionThreads.h"

#include <condition_variable>
#include <thread>

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (running_ >= maxThreads_) {
    waiting_.push_back(std::move(fn));
    return;
  }
  ++running_;
  std::thread([this, fn = std::move(fn)]() mutable { run(std::move(fn)); }).detach();
}

void ConnectionThreads::run(std::function<void()> fn) {
  for (;;) {
    fn();
    fn = nullptr;  // what the work holds goes while the server is still there
    std::unique_lock lock(mutex_);
    if (waiting_.empty()) {
      --running_;
      // A detached thread must not touch the pool once shutdown() may return: the lock is
      // released and the waiter woken only as this thread ends.
      std::notify_all_at_thread_exit(done_, std::move(lock));
      return;
    }
    fn = std::move(waiting_.front());
    waiting_.pop_front();
  }
}

void ConnectionThreads::shutdown() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0 && waiting_.empty(); });
}

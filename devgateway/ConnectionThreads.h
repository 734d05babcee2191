#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The worker threads of the connections that have something to do (a handshake step, a
// request): one thread per task up to a bound, beyond it tasks wait their turn. Threads end when
// there is no more work, so an idle gateway holds none.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(size_t maxThreads) : maxThreads_(maxThreads) {}
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> fn) override;
  // Waits until every connection has ended.
  void shutdown() override;

 private:
  void run(std::function<void()> fn);

  const size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<std::function<void()>> waiting_;
  size_t running_ = 0;
};

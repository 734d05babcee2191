#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// One thread per connection, up to a bound; beyond it connections wait their turn. A waiting
// idle connection then costs a thread, not the turn of every client behind it.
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

#pragma once

#include <functional>
#include <type_traits>

// Where the core's slow steps run (key generation, signatures, PKCS#12 files, HTTP exchanges).
// The call always returns when the work has ended, so callers stay sequential. With no runner
// installed the work runs on the calling thread; a desktop installs one that runs it on a
// worker while its own thread keeps serving events. Work already on the runner's thread runs
// in place, so nested slow steps never hop threads again.
class BlockingWork {
 public:
  using Work = std::function<void()>;

  // Runs work on a thread of its choosing and returns once the work has ended.
  class Runner {
   public:
    virtual void run(const Work &work) = 0;
    // True on the thread the runner runs work on.
    virtual bool onWorkerThread() const = 0;

   protected:
    ~Runner() = default;
  };

  BlockingWork() = default;
  BlockingWork(const BlockingWork &) = delete;
  BlockingWork &operator=(const BlockingWork &) = delete;

  // Installed while no work runs; null restores running in place.
  void setRunner(Runner *runner) { runner_ = runner; }
  Runner *runner() const { return runner_; }

  void run(const Work &work) const;

  template <typename F>
  std::invoke_result_t<F> call(F &&f) const {
    std::invoke_result_t<F> result{};
    run([&] { result = f(); });
    return result;
  }

 private:
  Runner *runner_ = nullptr;
};

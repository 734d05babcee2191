#pragma once

#include <functional>
#include <type_traits>

// Where the core's slow steps run (key generation, signatures, PKCS#12 files, HTTP exchanges).
// The call always returns when the work has ended, so callers stay sequential. With no runner
// installed the work runs on the calling thread; a desktop installs one that runs it on a
// worker while its own thread keeps serving events. Work already on a runner's thread runs
// in place, so nested slow steps never hop threads again.
class BlockingWork {
 public:
  using Work = std::function<void()>;
  using Runner = std::function<void(const Work &work)>;

  static void setRunner(Runner runner);
  static void run(const Work &work);

  template <typename F>
  static std::invoke_result_t<F> call(F &&f) {
    std::invoke_result_t<F> result{};
    run([&] { result = f(); });
    return result;
  }
};

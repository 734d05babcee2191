#include "common/BlockingWork.h"

namespace {
BlockingWork::Runner &installedRunner() {
  static BlockingWork::Runner runner;
  return runner;
}
thread_local bool insideRunner = false;

// Marks the thread that runs a piece of work for the work's lifetime.
class InsideScope {
 public:
  InsideScope() : previous_(insideRunner) { insideRunner = true; }
  ~InsideScope() { insideRunner = previous_; }

 private:
  bool previous_;
};
}  // namespace

void BlockingWork::setRunner(Runner runner) {
  installedRunner() = std::move(runner);
}

void BlockingWork::run(const Work &work) {
  if (insideRunner || !installedRunner()) {
    work();
    return;
  }
  installedRunner()([&work] {
    InsideScope inside;
    work();
  });
}

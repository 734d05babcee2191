// Where the core's slow steps run: in place by default, on whatever thread a runner picks,
// and never hopping threads again once on it. Each client has its own runner.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/BlockingWork.h"
#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "support/LogCapture.h"

namespace {
// Runs each piece of work on a thread of its own and waits for it.
class ThreadRunner : public BlockingWork::Runner {
 public:
  explicit ThreadRunner(BlockingWork &work) : work_(work) { work_.setRunner(this); }
  ~ThreadRunner() { work_.setRunner(nullptr); }

  void run(const BlockingWork::Work &work) override {
    ++runs;
    std::thread([&] {
      worker_ = std::this_thread::get_id();
      work();
      worker_ = std::thread::id();
    }).join();
  }
  bool onWorkerThread() const override { return worker_.load() == std::this_thread::get_id(); }

  int runs = 0;

 private:
  BlockingWork &work_;
  std::atomic<std::thread::id> worker_{};
};

TEST(BlockingWork, RunsInPlaceWithoutARunner) {
  const BlockingWork work;
  std::thread::id where;
  EXPECT_EQ(work.call([&] {
    where = std::this_thread::get_id();
    return 7;
  }),
            7);
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(BlockingWork, RunnerPicksTheThreadAndNestedWorkStaysOnIt) {
  BlockingWork work;
  ThreadRunner runner(work);
  std::thread::id outer, inner;
  const int result = work.call([&] {
    outer = std::this_thread::get_id();
    return work.call([&] {
      inner = std::this_thread::get_id();
      return 42;
    });
  });
  EXPECT_EQ(result, 42);
  EXPECT_NE(outer, std::this_thread::get_id());
  EXPECT_EQ(inner, outer);
  EXPECT_EQ(runner.runs, 1);
}

// Two clients in one process: one's runner and log never take the other's work or lines.
TEST(CoreServices, TwoClientsKeepTheirOwnRunnerAndLog) {
  CoreServices first, second;
  ThreadRunner runner(first.work());
  std::thread::id where;
  second.work().run([&] { where = std::this_thread::get_id(); });
  EXPECT_EQ(where, std::this_thread::get_id());
  EXPECT_EQ(runner.runs, 0);

  LogCapture firstLines(first.log());
  LogCapture secondLines(second.log());
  first.log().write("first client's line");
  second.log().write("second client's line");
  EXPECT_EQ(firstLines.lines(), QStringList{"first client's line"});
  EXPECT_EQ(secondLines.lines(), QStringList{"second client's line"});
}
}  // namespace

// Where the core's slow steps run: in place by default, on whatever thread a runner picks,
// and never hopping threads again once on it.
#include <gtest/gtest.h>

#include <thread>

#include "common/BlockingWork.h"

namespace {
// Runs each piece of work on a thread of its own and waits for it.
class ThreadRunner {
 public:
  ThreadRunner() {
    BlockingWork::setRunner([this](const BlockingWork::Work &work) {
      ++runs;
      std::thread(work).join();
    });
  }
  ~ThreadRunner() { BlockingWork::setRunner(nullptr); }
  int runs = 0;
};
}  // namespace

TEST(BlockingWork, RunsInPlaceWithoutARunner) {
  std::thread::id where;
  EXPECT_EQ(BlockingWork::call([&] {
              where = std::this_thread::get_id();
              return 7;
            }),
            7);
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(BlockingWork, RunnerPicksTheThreadAndNestedWorkStaysOnIt) {
  ThreadRunner runner;
  std::thread::id outer, inner;
  const int result = BlockingWork::call([&] {
    outer = std::this_thread::get_id();
    return BlockingWork::call([&] {
      inner = std::this_thread::get_id();
      return 42;
    });
  });
  EXPECT_EQ(result, 42);
  EXPECT_NE(outer, std::this_thread::get_id());
  EXPECT_EQ(inner, outer);
  EXPECT_EQ(runner.runs, 1);
}

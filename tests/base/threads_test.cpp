// Work shared out among scoped threads.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/threads.h"

namespace corvane {
namespace {

TEST(Threads, EveryJobRunsOnceAndTheFirstOnTheCallingThread) {
  for (std::size_t count : {0u, 1u, 2u, 7u}) {
    std::vector<std::atomic<int>> runs(count);
    std::thread::id first;
    EXPECT_TRUE(threads::run_shared(count, [&](std::size_t i) {
      if (i == 0) first = std::this_thread::get_id();
      ++runs[i];
      return true;
    }));
    for (const auto& r : runs) EXPECT_EQ(r, 1) << count;
    if (count > 0) EXPECT_EQ(first, std::this_thread::get_id());
  }
}

TEST(Threads, AFailedOrThrowingJobFailsTheShareButTheOthersStillRun) {
  struct Case {
    std::size_t failing;
    bool throws;
  } cases[] = {{0, false}, {0, true}, {3, false}, {3, true}};
  for (const auto& c : cases) {
    std::atomic<int> ran{0};
    const bool all = threads::run_shared(4, [&](std::size_t i) {
      ++ran;
      if (i != c.failing) return true;
      if (c.throws) throw std::runtime_error("job");
      return false;
    });
    EXPECT_FALSE(all) << c.failing << c.throws;
    EXPECT_EQ(ran, 4);
  }
}

TEST(Threads, AShareUsesOneToFourThreads) {
  EXPECT_GE(threads::share_count(), 1u);
  EXPECT_LE(threads::share_count(), 4u);
}

}  // namespace
}  // namespace corvane

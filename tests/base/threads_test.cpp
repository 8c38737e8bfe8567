// Work shared out among scoped threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/threads.h"

namespace corvane {
namespace {

TEST(Threads, EveryJobRunsOnceAndTheFirstOnTheCallingThread) {
  // With a count of 0 no job runs and the share still succeeds.
  for (std::size_t count : {0u, 1u, 2u, 7u}) {
    std::vector<std::atomic<int>> runs(count);
    // Written by job 0 alone and read after run_shared has returned, so it needs no lock.
    std::thread::id first;
    EXPECT_TRUE(threads::run_shared(count, [&](std::size_t i) {
      if (i == 0) first = std::this_thread::get_id();
      ++runs[i];
      return true;
    }));
    for (const auto& r : runs) EXPECT_EQ(r, 1) << count;
    if (count > 0) { EXPECT_EQ(first, std::this_thread::get_id()); }
  }
}

TEST(Threads, AFailedOrThrowingJobFailsTheShareButTheOthersStillRun) {
  // Job 0 runs on the calling thread, so failures are tried both there and in a later job.
  struct Case {
    std::size_t failing;
    bool throws;
  } cases[] = {{0, false}, {0, true}, {3, false}, {3, true}};
  for (const auto& c : cases) {
    std::atomic<int> ran{0};
    const bool all = threads::run_shared(4, [&](std::size_t i) {
      // Counted before the outcome is decided, so the failing job is included in the 4.
      ++ran;
      if (i != c.failing) return true;
      // The exception must not leave run_shared: it becomes a false answer, like a job that
      // returns false.
      if (c.throws) throw std::runtime_error("job");
      return false;
    });
    EXPECT_FALSE(all) << c.failing << c.throws;
    EXPECT_EQ(ran, 4);
  }
}

TEST(Threads, RunEachRethrowsTheLowestThrowingJobsExceptionAfterAllRan) {
  struct Case {
    std::vector<std::size_t> throwing;
    // The lowest index decides, not the order of the list or of the throws: {3, 1} gives "job 1".
    const char* expected;  // nullptr: nothing thrown
  } cases[] = {{{}, nullptr}, {{2}, "job 2"}, {{3, 1}, "job 1"}, {{0, 3}, "job 0"}};
  for (const auto& c : cases) {
    std::atomic<int> ran{0};
    const auto run = [&] {
      threads::run_each(4, [&](std::size_t i) {
        ++ran;
        if (std::find(c.throwing.begin(), c.throwing.end(), i) != c.throwing.end()) {
          throw std::runtime_error("job " + std::to_string(i));
        }
      });
    };
    if (c.expected == nullptr) {
      EXPECT_NO_THROW(run());
    } else {
      try {
        run();
        // Reached only when run() returns normally.
        ADD_FAILURE() << "nothing thrown, expected " << c.expected;
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), c.expected);
      }
    }
    EXPECT_EQ(ran, 4);
  }
}

TEST(Threads, AShareUsesOneToFourThreads) {
  EXPECT_GE(threads::share_count(), 1u);
  EXPECT_LE(threads::share_count(), 4u);
}

// A pipeline hands every item over in order, never holds more than its
// depth in the queue, stops the producer when the consumer stops, and
// answers a producer's exception on the calling thread.
TEST(Threads, APipelineKeepsOrderBoundsItsQueueAndStopsWithItsConsumer) {
  struct Case {
    std::size_t depth;
    int stop_after;  // the consumer answers false at this item; -1 never
    bool producer_throws;
  } cases[] = {{0, -1, false}, {1, -1, false}, {4, -1, false}, {4, 10, false}, {4, -1, true}, {0, -1, true}};
  for (const auto& c : cases) {
    std::vector<int> seen;
    // Atomic because the consumer reads it while the producer may be counting up on another
    // thread.
    std::atomic<int> made{0};
    int refused_at = -1;
    std::size_t most_ahead = 0;
    const auto run = [&] {
      threads::run_pipeline<int>(
          c.depth,
          [&](const std::function<bool(int&&)>& hand_on) {
            for (int i = 0; i < 1000; ++i) {
              // Counted before the hand-over, so an item still waiting for room in the queue is
              // included.
              ++made;
              if (!hand_on(int(i))) {
                refused_at = i;
                return;
              }
            }
            // Thrown after the last item was handed on: the consumer must still see all 1000
            // before the exception comes out.
            if (c.producer_throws) throw std::runtime_error("producer");
          },
          [&](int& item) {
            // Taken before the current item joins `seen`, so that the item in the consumer's hands
            // counts as ahead. With a depth of 4 the result may reach 6.
            most_ahead = std::max(most_ahead, static_cast<std::size_t>(made - static_cast<int>(seen.size())));
            seen.push_back(item);
            return item != c.stop_after;
          });
    };
    if (c.producer_throws) {
      EXPECT_THROW(run(), std::runtime_error) << c.depth;
    } else {
      run();
    }
    // The item at which the consumer stops has been seen too: stopping at 10 leaves items 0 to 10,
    // which is 11.
    const std::size_t expected = c.stop_after < 0 ? 1000 : static_cast<std::size_t>(c.stop_after) + 1;
    ASSERT_EQ(seen.size(), expected) << c.depth;
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i));
    // In the queue, one being handed on, and the one the consumer holds.
    EXPECT_LE(most_ahead, c.depth + 2) << c.depth;
    if (c.stop_after >= 0) {
      // Item 10 was accepted, since the consumer got it, so the refusal falls on a later one;
      // staying below 1000 shows the producer was cut short.
      EXPECT_GT(refused_at, c.stop_after);
      EXPECT_LT(refused_at, 1000);
    }
  }
}

}  // namespace
}  // namespace corvane

// The bridge's turns: numbered requests run in the order the page sent them,
// whatever order they arrive in, and a missing one holds no one up for good.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shells/bridge/arrival_order.h"

namespace corvane::bridge {
namespace {

using namespace std::chrono_literals;

TEST(ArrivalOrder, ANumberedRequestThatOvertookItsPredecessorRunsAfterIt) {
  // Far longer than any test run: the order cannot depend on how fast the
  // predecessor arrives.
  ArrivalOrder order(24h);
  std::mutex mutex;
  std::vector<std::string> ran;
  std::atomic<bool> second_ran{false};
  std::thread second([&] {
    ArrivalOrder::Turn turn(order, "page 1");
    std::lock_guard lock(mutex);
    ran.push_back("second");
    second_ran = true;
  });
  // The first call arrives only once the second is on the lookout for it (or,
  // were the numbering ignored, has already run).
  while (order.waiting() == 0 && !second_ran) std::this_thread::yield();
  {
    ArrivalOrder::Turn turn(order, "page 0");
    std::lock_guard lock(mutex);
    ran.push_back("first");
  }
  second.join();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(ArrivalOrder, AMissingPredecessorAndUnnumberedRequestsStopNoOne) {
  ArrivalOrder order(1ms);
  // Number 5 waits out its missing predecessors once; numbers after it, one
  // that comes late, other pages and unnumbered requests then go at once
  // (a hang here is the failure).
  for (const char* numbering : {"page 5", "page 6", "page 2", "other 0", "", "not numbered"}) {
    ArrivalOrder::Turn turn(order, numbering);
    EXPECT_EQ(order.waiting(), 0u) << numbering;
  }
}

}  // namespace
}  // namespace corvane::bridge

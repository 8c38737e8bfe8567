// Hands out turns in the order the page sent its requests. A browser spreads
// requests over several connections, so two sent back to back can reach the
// handler the other way round, and a later save would be overwritten by an
// earlier one. The page numbers its requests ("<page> <n>"); a request waits
// briefly for its predecessor to take its turn first. One that never comes
// (held by a test, or lost) stops no one for longer than that. Unnumbered
// requests take their turn as they arrive.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace corvane::bridge {

class ArrivalOrder {
 public:
  explicit ArrivalOrder(std::chrono::milliseconds predecessor_wait) : predecessor_wait_(predecessor_wait) {}

  // Held while one request runs; the next turn starts when it goes.
  class Turn {
   public:
    Turn(ArrivalOrder& order, const std::string& numbering) : order_(order) {
      std::unique_lock lock(order_.mutex_);
      std::string page;
      std::uint64_t number = 0;
      std::istringstream in(numbering);
      if (in >> page >> number) {
        auto& expected = order_.expected_[page];
        ++order_.waiting_;
        order_.cv_.wait_for(lock, order_.predecessor_wait_, [&] { return expected >= number; });
        --order_.waiting_;
        expected = std::max(expected, number + 1);
        order_.cv_.notify_all();
      }
      const std::uint64_t mine = order_.next_++;
      order_.cv_.wait(lock, [&] { return order_.serving_ == mine; });
    }
    ~Turn() {
      std::lock_guard lock(order_.mutex_);
      ++order_.serving_;
      order_.cv_.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    ArrivalOrder& order_;
  };

  // How many numbered requests are looking out for their predecessor now.
  std::size_t waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  const std::chrono::milliseconds predecessor_wait_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, std::uint64_t> expected_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
  std::size_t waiting_ = 0;
};

}  // namespace corvane::bridge

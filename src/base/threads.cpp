#include "base/threads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace corvane::threads {

unsigned share_count() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

bool run_shared(std::size_t count, const std::function<bool(std::size_t)>& job) {
  std::atomic<bool> all_succeeded{true};
  const auto run = [&](std::size_t i) {
    bool ok = false;
    try {
      ok = job(i);
    } catch (...) {
      ok = false;  // out of memory, or a library's exception: the job failed
    }
    if (!ok) all_succeeded = false;
  };
  std::vector<std::size_t> not_started;
  {
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < count; ++i) {
      try {
        if (helpers.empty()) helpers.reserve(count - 1);
        helpers.emplace_back(run, i);
      } catch (...) {
        not_started.push_back(i);
      }
    }
    if (count > 0) run(0);
    for (std::size_t i : not_started) run(i);
  }  // the helpers are joined here
  return all_succeeded;
}

}  // namespace corvane::threads

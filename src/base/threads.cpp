#include "base/threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace corvane::threads {

unsigned share_count(unsigned at_most) { return std::clamp(std::thread::hardware_concurrency(), 1u, at_most); }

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
      std::jthread helper = start_helper([&run, i] { run(i); });
      if (!helper.joinable()) {
        not_started.push_back(i);
        continue;
      }
      try {
        helpers.push_back(std::move(helper));
      } catch (...) {
        helper.join();  // no room to keep it: the job ends here instead
      }
    }
    if (count > 0) run(0);
    for (std::size_t i : not_started) run(i);
  }  // the helpers are joined here
  return all_succeeded;
}

void run_each(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::vector<std::exception_ptr> thrown(count);
  run_shared(count, [&](std::size_t i) {
    try {
      job(i);
    } catch (...) {
      thrown[i] = std::current_exception();
    }
    return true;
  });
  for (const auto& e : thrown) {
    if (e) std::rethrow_exception(e);
  }
}

std::jthread start_helper(std::function<void()> job) {
  try {
    return std::jthread(std::move(job));
  } catch (...) {
    return {};  // no thread to be had (std::system_error), or no memory for one
  }
}

}  // namespace corvane::threads

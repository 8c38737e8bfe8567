// Work shared out among a few threads: the one way the system starts
// threads of its own. Every thread is scoped to the call that started it,
// so the caller still answers on its own thread and nothing it started
// outlives the answer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace corvane::threads {

// How many threads a share-out uses on this machine: its cores, at most
// `at_most`.
unsigned share_count(unsigned at_most = 4);

// Runs job(i) for every i in [0, count): job 0 on the calling thread, each
// other on a helper thread of its own; all have ended when this returns. A
// job that throws has failed. A job whose thread cannot be started runs on
// the calling thread after job 0, so that every job runs once. True when
// every job succeeded.
bool run_shared(std::size_t count, const std::function<bool(std::size_t)>& job);

// Runs job(i) for every i in [0, count) as run_shared does, for jobs whose
// exceptions are their caller's: once all have ended, the exception of the
// lowest-numbered job that threw is rethrown here.
void run_each(std::size_t count, const std::function<void(std::size_t)>& job);

// A helper thread running `job`, joined when the returned object is
// destroyed; an empty one, with the job not run, when no thread can be
// started. For the templates below; callers use them or run_shared.
std::jthread start_helper(std::function<void()> job);

// Runs `produce` on a helper thread while the calling thread hands what it
// makes to `consume`, through a queue of at most `depth` items: reading and
// writing overlap, and memory stays bounded whatever the amount of work.
//
// `produce` is given a function that hands one item on; it answers false,
// dropping the item, once the consumer has stopped, which `consume` does by
// answering false. Items reach `consume` in the order they were made. Both
// have ended when this returns; an exception from either is rethrown here.
// With `depth` 0, or when no helper thread can be started, `produce` runs
// on the calling thread and each item goes straight to `consume`.
template <class Item, class Produce, class Consume>
void run_pipeline(std::size_t depth, Produce&& produce, Consume&& consume) {
  bool consuming = true;
  const auto in_place = [&](Item&& item) {
    if (consuming) consuming = consume(item);
    return consuming;
  };
  if (depth == 0) {
    produce(std::function<bool(Item&&)>(in_place));
    return;
  }

  struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> items;
    bool finished = false;  // the producer has ended
    bool stopped = false;   // the consumer has ended
    std::exception_ptr thrown;
  } queue;
  const std::function<bool(Item&&)> hand_on = [&](Item&& item) {
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.stopped || queue.items.size() < depth; });
    if (queue.stopped) return false;
    queue.items.push_back(std::move(item));
    queue.changed.notify_all();
    return true;
  };
  const auto release = [&] {
    std::lock_guard lock(queue.mutex);
    queue.stopped = true;
    queue.changed.notify_all();
  };

  std::jthread helper = start_helper([&] {
    try {
      produce(hand_on);
    } catch (...) {
      queue.thrown = std::current_exception();
    }
    std::lock_guard lock(queue.mutex);
    queue.finished = true;
    queue.changed.notify_all();
  });
  if (!helper.joinable()) {
    produce(std::function<bool(Item&&)>(in_place));
    return;
  }

  // Whatever ends the loop, an exception included, the producer is
  // released and joined before the queue goes.
  struct Joiner {
    const decltype(release)& release_producer;
    std::jthread& thread;
    ~Joiner() {
      if (!thread.joinable()) return;
      release_producer();
      thread.join();
    }
  } joiner{release, helper};
  while (true) {
    std::optional<Item> item;
    {
      std::unique_lock lock(queue.mutex);
      queue.changed.wait(lock, [&] { return queue.finished || !queue.items.empty(); });
      if (queue.items.empty()) break;
      item.emplace(std::move(queue.items.front()));
      queue.items.pop_front();
      queue.changed.notify_all();
    }
    if (!consume(*item)) break;
  }
  release();
  helper.join();
  if (queue.thrown) std::rethrow_exception(queue.thrown);
}

}  // namespace corvane::threads

// Work shared out among a few threads: the one way the system starts
// threads of its own. Every thread is scoped to the call that started it,
// so the caller still answers on its own thread and nothing it started
// outlives the answer.
#pragma once

#include <cstddef>
#include <functional>

namespace corvane::threads {

// How many threads a share-out uses on this machine: its cores, at most four.
unsigned share_count();

// Runs job(i) for every i in [0, count): job 0 on the calling thread, each
// other on a helper thread of its own; all have ended when this returns. A
// job that throws has failed. A job whose thread cannot be started runs on
// the calling thread after job 0, so that every job runs once. True when
// every job succeeded.
bool run_shared(std::size_t count, const std::function<bool(std::size_t)>& job);

}  // namespace corvane::threads

// Reads of one project database shared out among helper connections, each
// on a thread of its own (base/threads.h), beside the command's own.
#pragma once

#include <cstddef>
#include <functional>

#include "base/sqlite.h"

namespace corvane::store {

enum class OnFailure {
  StopTheOthers,       // a failed job makes the engine interrupt the others
  LetTheOthersFinish,  // each job stands alone
};

// Runs work(i, connection) for every i in [0, count): job 0 on the calling
// thread with `own`, each other on a helper thread with a read-only
// connection of its own to own's database file. A job whose connection
// cannot be opened has failed. Every helper has ended, and its connection
// is closed, when this returns. True when every job succeeded.
bool on_helper_connections(sql::Database& own, std::size_t count,
                           const std::function<bool(std::size_t, sql::Database&)>& work, OnFailure on_failure);

}  // namespace corvane::store

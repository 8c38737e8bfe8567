// Reads of one project database shared out among helper connections, each
// on a thread of its own (base/threads.h), beside the command's own.
#pragma once

#include <cstddef>
#include <functional>

#include "base/sqlite.h"

namespace corvane::store {

// Runs work(i, connection) for every i in [0, count): job 0 on the calling
// thread with `own`, each other on a helper thread with a read-only
// connection of its own to own's database file. A job whose connection
// cannot be opened has failed; a failed job does not stop the others, so a
// caller whose jobs take work one piece after another stops taking it
// itself. Every helper has ended, and its connection is closed, when this
// returns. True when every job succeeded.
bool on_helper_connections(sql::Database& own, std::size_t count,
                           const std::function<bool(std::size_t, sql::Database&)>& work);

}  // namespace corvane::store

/*
 * Gives job 0 the caller's connection and opens a read-only one inside each other job, with
 * threads::run_shared running them.
 */
#include "store/helper_connections.h"

#include <string>

#include "base/threads.h"

namespace corvane::store {

bool on_helper_connections(sql::Database& own, std::size_t count,
                           const std::function<bool(std::size_t, sql::Database&)>& work) {
  const std::string path = own.file_name();
  const auto run = [&](std::size_t i, sql::Database& db) {
    // An exception from the work becomes a failed job and does not leave the thread it was thrown
    // on.
    try {
      return work(i, db);
    } catch (...) {
      return false;
    }
  };
  return threads::run_shared(count, [&](std::size_t i) {
    if (i == 0) return run(0, own);
    auto helper = sql::Database::open(path, sql::OpenMode::ReadOnly);
    return helper && run(i, *helper);
  });
}

}  // namespace corvane::store

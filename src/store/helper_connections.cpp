#include "store/helper_connections.h"

#include <atomic>
#include <string>

#include "base/threads.h"

namespace corvane::store {

namespace {

int stop_when_asked(void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_relaxed); }

}  // namespace

bool on_helper_connections(sql::Database& own, std::size_t count,
                           const std::function<bool(std::size_t, sql::Database&)>& work, OnFailure on_failure) {
  const std::string path = own.file_name();
  std::atomic<bool> stop{false};
  const bool interrupt = on_failure == OnFailure::StopTheOthers;
  const auto run = [&](std::size_t i, sql::Database& db) {
    if (interrupt) sqlite3_progress_handler(db.handle(), 4096, stop_when_asked, &stop);
    bool ok = false;
    try {
      ok = !stop && work(i, db);
    } catch (...) {
      ok = false;
    }
    if (interrupt) sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    if (!ok && interrupt) stop = true;
    return ok;
  };
  return threads::run_shared(count, [&](std::size_t i) {
    if (i == 0) return run(0, own);
    auto helper = sql::Database::open(path, sql::OpenMode::ReadOnly);
    if (!helper) {
      if (interrupt) stop = true;
      return false;
    }
    return run(i, *helper);
  });
}

}  // namespace corvane::store

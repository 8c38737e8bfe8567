#include "store/scan_join.h"

#include <algorithm>

namespace corvane::store {

ScanJoin::ScanJoin(const JoinRequest& request) : request_(request) {
  if (request.first_rowid <= request.last_rowid) {
    const unsigned count = worth_splitting(request.first_rowid, request.last_rowid) ? scan_connections() : 1;
    ranges_ = row_ranges(request.first_rowid, request.last_rowid, count);
    // Room for the rows a range holds at most, so that no part is copied
    // as it grows (memory not reached is never touched).
    const std::uint64_t span = (static_cast<std::uint64_t>(request.last_rowid) -
                                static_cast<std::uint64_t>(request.first_rowid)) / count + 1;
    room_ = static_cast<std::size_t>(std::min<std::uint64_t>(span, 1u << 18));
  }
  parts_.resize(ranges_.size());
  parts_left_ = ranges_.size();
  if (ranges_.empty()) ready_ = finish();
}

bool ScanJoin::read(std::size_t part, sql::Database& db) {
  auto st = prepare_range(db, request_.sql, request_.texts, ranges_[part]);
  if (!st) return false;
  Part& out = parts_[part];
  out.rows.reserve(room_);
  out.texts.reserve(room_ * 40);
  sqlite3_stmt* row = st->handle();
  for (;;) {
    const int rc = sqlite3_step(row);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW || sqlite3_column_type(row, 0) != SQLITE_TEXT ||
        sqlite3_column_type(row, 1) != SQLITE_INTEGER) {
      return false;
    }
    const std::string_view text = column_text(row, 0);
    out.rows.push_back(Part::Row{out.texts.add(text), hash_text(text), sqlite3_column_int64(row, 1)});
  }
  // The last part read builds the lookup, while the scan may still run.
  if (parts_left_.fetch_sub(1) != 1) return true;
  if (!finish()) return false;
  ready_.store(true, std::memory_order_release);
  return true;
}

bool ScanJoin::finish() {
  std::size_t count = 0;
  for (const Part& part : parts_) count += part.rows.size();
  ids_.reserve(count);
  for (Part& part : parts_) {
    ids_.arena().absorb(std::move(part.texts));
    for (const Part::Row& row : part.rows) {
      if (!ids_.try_emplace_stored(row.text, row.hash, row.id).second) return false;
    }
    part.rows = {};
  }
  return true;
}

}  // namespace corvane::store

// The join of a split scan (split_scan.h) made in memory: the rows of a
// second table that pass its filter become a lookup from their text key to
// their row id, against which each scanned row is matched.
//
// The engine would join each scanned row through an index search, and one
// more search for the row itself when the filter reads a column the index
// lacks (a run's decisions by decision): on a project of a hundred thousand
// papers that costs about as much again as the whole scan. Here the chosen
// rows are read once, in row id order, a part on each of the scan's
// connections before it scans, and each scanned row is then one search in
// memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/sqlite.h"
#include "base/text_table.h"
#include "store/split_scan.h"

namespace corvane::store {

// The rows of the join table: `sql` yields a text key (column 0) and an
// integer id (column 1) for one range of row ids. Parameters ?1 to ?n are
// `texts` in order; ?n+1 and ?n+2 are the range's first and last row id,
// both included, ranges taken between `first_rowid` and `last_rowid`.
struct JoinRequest {
  std::string sql;
  std::vector<std::string> texts;
  std::int64_t first_rowid = 0;
  std::int64_t last_rowid = -1;
};

// The lookup, filled part by part (one range each, parts read on several
// connections at once), and built once the last part is in.
class ScanJoin {
 public:
  explicit ScanJoin(const JoinRequest& request);
  ScanJoin(const ScanJoin&) = delete;
  ScanJoin& operator=(const ScanJoin&) = delete;

  // How many parts the join table is read in; none for an empty range,
  // which leaves the lookup empty and ready at once.
  std::size_t parts() const { return ranges_.size(); }
  // Reads part `part` on `db`; whichever part is read last builds the
  // lookup. False on any failure: a row that is not a text key and an
  // integer id, or a key that comes twice.
  bool read(std::size_t part, sql::Database& db);
  // Once true, find() may be called from any thread.
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  const std::int64_t* find(std::string_view key) const { return ids_.find(key); }

 private:
  // The keys' hashes are worked out on the threads that read the parts, so
  // that building the lookup only places them.
  struct Part {
    struct Row {
      std::string_view text;
      std::uint64_t hash;
      std::int64_t id;
    };
    TextArena texts;
    std::vector<Row> rows;
  };
  bool finish();

  const JoinRequest& request_;
  std::vector<RowRange> ranges_;
  std::size_t room_ = 0;  // the rows a part holds at most
  std::vector<Part> parts_;
  std::atomic<std::size_t> parts_left_;
  std::atomic<bool> ready_{false};
  TextTable<std::int64_t> ids_;
};

}  // namespace corvane::store

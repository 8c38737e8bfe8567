// One page of a searched or sorted list over a large table, found by a scan
// split across a few connections.
//
// A search over free text cannot use an index, and on a project whose rows
// carry the whole source record one pass over the table is most of the time
// of a page. The pass is therefore split by row id range: the command's own
// connection and helper connections, each read-only on a thread of its own
// (helper_connections.h), take one range after another. Each range gives
// its count and, for its matches, the row ids and sort keys; the caller then
// reads the values of the page's rows alone, by row id, on its own
// connection. Every helper has ended before the command answers.
//
// The keys are compared exactly as the engine orders the stored values:
// texts under its NOCASE collation (only A-Z fold, bytes otherwise, a
// shorter text first), nulls below every value. Whenever a key is anything
// the comparison here does not model (a title that is not a text, a number
// that is not an integer, a database not in UTF-8), or anything fails, the
// split scan gives up and the caller runs its single-connection statements,
// which then answer exactly as they always have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sqlite.h"

namespace corvane::store {

enum class ScanOrder {
  Saved,            // row id ascending
  Title,            // title (NOCASE) ascending
  NumberThenTitle,  // number descending, nulls last; then title ascending
  TextThenTitle,    // text (NOCASE) ascending, nulls first; then title ascending
};

// The join table of a scan (scan_join.h).
struct JoinRequest;

struct ScanRequest {
  // The scan of one range. Result columns: 0 the row id (an integer), 1 a
  // second id the caller wants back (an integer, or NULL), 2 the number key
  // (an integer or NULL), 3 the text key (a text or NULL), 4 the title key
  // (a text). Keys the order does not use are not read: select NULL there.
  // Parameters ?1 to ?n are `texts` in order; ?n+1 and ?n+2 are the first
  // and last row id of the range, both included.
  std::string sql;
  std::vector<std::string> texts;
  // When set, a row of the scan counts only when its column 5 (a text) is
  // a key of the join table, and the key's id becomes its second id
  // (column 1 is then not read): an equality join of two text columns of
  // the binary collation, made in memory (scan_join.h).
  const JoinRequest* join = nullptr;
  ScanOrder order = ScanOrder::Saved;
  // The smallest and largest row id of the table when the command began.
  std::int64_t first_rowid = 0;
  std::int64_t last_rowid = -1;
  // The page: `offset` rows skipped, at most `limit` rows kept.
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
};

struct ScanRow {
  std::int64_t id = 0;
  std::optional<std::int64_t> second_id;
};

struct ScanPage {
  std::uint64_t total = 0;    // every row of every range that the scan found
  std::vector<ScanRow> rows;  // the page, in order
};

// Whether a table whose row ids run from `first` to `last` is worth
// splitting on this machine.
bool worth_splitting(std::int64_t first, std::int64_t last);

// The pieces the join shares: how many connections a scan uses, ranges of
// row ids, and a range's statement.
unsigned scan_connections();
struct RowRange {
  std::int64_t lo;
  std::int64_t hi;
};
// `count` equal spans of row ids between `first` and `last`; the first and
// last ranges are open-ended, so a row added since the bounds were read is
// still in one of them.
std::vector<RowRange> row_ranges(std::int64_t first, std::int64_t last, unsigned count);
// Prepares `sql` with `texts` bound as ?1 to ?n and the range after them.
std::optional<sql::Statement> prepare_range(sql::Database& db, const std::string& sql,
                                            const std::vector<std::string>& texts, const RowRange& rows);
// A text column of the current row, valid until the next step.
std::string_view column_text(sqlite3_stmt* st, int column);

// The page, or nothing when the scan was not split or gave up; then the
// caller answers through its single-connection statements. `own` is the
// command's connection; it takes ranges on the calling thread as the
// helpers do.
std::optional<ScanPage> split_scan(sql::Database& own, const ScanRequest& request);

// The engine's NOCASE comparison: negative, zero or positive.
int nocase_compare(std::string_view a, std::string_view b);

// Reads the table's smallest and largest row id; false when the table is
// empty or either cannot be read.
bool rowid_bounds(sql::Database& db, const char* table, std::int64_t& first, std::int64_t& last);

// The tuning of the split, for tests: the fewest rows (by row id span) that
// are split, and the number of ranges (0: chosen from the machine's cores).
struct ScanTuning {
  std::uint64_t min_rows = 20000;
  unsigned ranges = 0;
};
ScanTuning scan_tuning();
void set_scan_tuning(const ScanTuning& tuning);
// How many split scans have answered in this process, for tests.
std::uint64_t split_scans_answered();

}  // namespace corvane::store

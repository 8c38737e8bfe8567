#include "store/split_scan.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string_view>

#include "base/text_table.h"
#include "base/threads.h"
#include "store/helper_connections.h"
#include "store/scan_join.h"

namespace corvane::store {

using sql::Database;
using sql::Statement;

namespace {

ScanTuning g_tuning;
std::atomic<std::uint64_t> g_answered{0};

// A row's keys as they sit in the engine's buffers (valid until the next
// step) or in a kept row.
struct Keys {
  std::int64_t id = 0;
  std::optional<std::int64_t> number;
  std::optional<std::string_view> text;
  std::string_view title;
};

struct Kept {
  std::int64_t id = 0;
  std::optional<std::int64_t> second_id;
  std::optional<std::int64_t> number;
  std::optional<std::string> text;
  std::string title;

  Keys keys() const {
    Keys k{id, number, std::nullopt, title};
    if (text) k.text = std::string_view(*text);
    return k;
  }
};

// Nulls are below every value: last when descending, first when ascending.
int compare_number_desc(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
  if (!a || !b) return a ? -1 : (b ? 1 : 0);
  return *a > *b ? -1 : (*a < *b ? 1 : 0);
}

int compare_text_asc(const std::optional<std::string_view>& a, const std::optional<std::string_view>& b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  return nocase_compare(*a, *b);
}

// Rows equal in every key of the order have no defined order; the row id
// settles them so that the merge is the same whatever the split.
bool before(ScanOrder order, const Keys& a, const Keys& b) {
  int c = 0;
  switch (order) {
    case ScanOrder::Saved:
      break;
    case ScanOrder::Title:
      c = nocase_compare(a.title, b.title);
      break;
    case ScanOrder::NumberThenTitle:
      c = compare_number_desc(a.number, b.number);
      if (c == 0) c = nocase_compare(a.title, b.title);
      break;
    case ScanOrder::TextThenTitle:
      c = compare_text_asc(a.text, b.text);
      if (c == 0) c = nocase_compare(a.title, b.title);
      break;
  }
  return c != 0 ? c < 0 : a.id < b.id;
}

bool uses_number(ScanOrder order) {
  return order == ScanOrder::NumberThenTitle;
}
bool uses_text(ScanOrder order) {
  return order == ScanOrder::TextThenTitle;
}
bool uses_title(ScanOrder order) {
  return order != ScanOrder::Saved;
}

// A scanned row that waits for the join table: its keys and its join key,
// their texts in the range's arena.
struct Waiting {
  Keys keys;
  std::string_view key;
};

// What one range found: its count and its best rows (at most `keep`).
struct RangeResult {
  std::uint64_t count = 0;
  std::vector<Kept> best;  // a heap with the last of the kept rows on top
  TextArena texts;
  std::vector<Waiting> waiting;
};

// Keeps a counted row when it is among the first `keep` of its range.
void keep_row(RangeResult& out, ScanOrder order, std::uint64_t keep, const Keys& keys,
              std::optional<std::int64_t> second) {
  const auto earlier = [order](const Kept& a, const Kept& b) { return before(order, a.keys(), b.keys()); };
  if (out.best.size() == keep) {
    // Only a row that comes before the last kept one is worth a copy.
    if (!before(order, keys, out.best.front().keys())) return;
    std::pop_heap(out.best.begin(), out.best.end(), earlier);
    out.best.pop_back();
  }
  Kept kept{keys.id, second, keys.number, std::nullopt, std::string(keys.title)};
  if (keys.text) kept.text.emplace(*keys.text);
  out.best.push_back(std::move(kept));
  std::push_heap(out.best.begin(), out.best.end(), earlier);
}

// How many ranges each connection of a scan takes on average.
constexpr unsigned kRangesPerWorker = 4;

// Scans one range. False on any failure, and for any key the comparison
// cannot order as the engine would. With a join, rows are joined as they
// come once the join table is ready, and wait in `out` until then.
bool scan_range(Database& db, const ScanRequest& request, const ScanJoin* join, const RowRange& rows,
                std::uint64_t keep, RangeResult& out) {
  auto st = prepare_range(db, request.sql, request.texts, rows);
  if (!st) return false;
  sqlite3_stmt* row = st->handle();
  const ScanOrder order = request.order;
  const bool joined = request.join != nullptr;
  for (;;) {
    const int rc = sqlite3_step(row);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    std::optional<std::int64_t> second;
    std::string_view key;
    bool waits = false;
    if (joined) {
      // Two texts are equal under the binary collation when their bytes are.
      if (sqlite3_column_type(row, 5) != SQLITE_TEXT) return false;
      key = column_text(row, 5);
      if (join->ready()) {
        const std::int64_t* partner = join->find(key);
        if (partner == nullptr) continue;
        second = *partner;
      } else {
        waits = true;
      }
    }
    if (!waits) ++out.count;
    if (keep == 0) {
      if (waits) out.waiting.push_back(Waiting{Keys{}, out.texts.add(key)});
      continue;
    }
    Keys keys;
    if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) return false;
    keys.id = sqlite3_column_int64(row, 0);
    if (!joined) {
      const int type = sqlite3_column_type(row, 1);
      if (type == SQLITE_INTEGER) {
        second = sqlite3_column_int64(row, 1);
      } else if (type != SQLITE_NULL) {
        return false;
      }
    }
    if (uses_number(order)) {
      const int type = sqlite3_column_type(row, 2);
      if (type == SQLITE_INTEGER) {
        keys.number = sqlite3_column_int64(row, 2);
      } else if (type != SQLITE_NULL) {
        return false;
      }
    }
    if (uses_text(order)) {
      const int type = sqlite3_column_type(row, 3);
      if (type == SQLITE_TEXT) {
        keys.text = column_text(row, 3);
      } else if (type != SQLITE_NULL) {
        return false;
      }
    }
    if (uses_title(order)) {
      if (sqlite3_column_type(row, 4) != SQLITE_TEXT) return false;
      keys.title = column_text(row, 4);
    }
    if (waits) {
      Keys kept = keys;
      kept.title = out.texts.add(keys.title);
      if (keys.text) kept.text = out.texts.add(*keys.text);
      out.waiting.push_back(Waiting{kept, out.texts.add(key)});
      continue;
    }
    keep_row(out, order, keep, keys, second);
  }
}

// Counts and keeps a range's waiting rows whose key is in the join table;
// the key's id becomes the row's second id.
void join_waiting(RangeResult& out, const ScanJoin& join, ScanOrder order, std::uint64_t keep) {
  for (const Waiting& waiting : out.waiting) {
    const std::int64_t* partner = join.find(waiting.key);
    if (partner == nullptr) continue;
    ++out.count;
    if (keep != 0) keep_row(out, order, keep, waiting.keys, *partner);
  }
  out.waiting = {};
  out.texts = TextArena();
}

// A scan reads each page once. With the cache's usual size (megabytes),
// every page read is copied into memory long gone from the processor's
// cache; a cache of a few pages keeps the copies there. The connection's
// own size is back once the scan is done.
class ScanCache {
 public:
  explicit ScanCache(Database& db) : db_(db) {
    auto size = db.prepare("PRAGMA cache_size");
    if (size && size->step() == Statement::Step::Row && size->read_i64(0, saved_) &&
        db.exec("PRAGMA cache_size = 16")) {
      set_ = true;
    }
  }
  ~ScanCache() {
    if (set_) db_.exec(("PRAGMA cache_size = " + std::to_string(saved_)).c_str());
  }
  ScanCache(const ScanCache&) = delete;
  ScanCache& operator=(const ScanCache&) = delete;

 private:
  Database& db_;
  std::int64_t saved_ = 0;
  bool set_ = false;
};

// The keys are compared as UTF-8 bytes, which is what the collation sees
// only in a UTF-8 database.
bool utf8_database(Database& db) {
  auto encoding = db.prepare("PRAGMA encoding");
  std::string name;
  return encoding && encoding->step() == Statement::Step::Row && encoding->read_text(0, name) &&
         name == "UTF-8";
}

}  // namespace

unsigned scan_connections() {
  // A scan is a short burst that reads pages the system already caches:
  // it takes more of the machine's cores than other share-outs.
  return g_tuning.ranges != 0 ? g_tuning.ranges : threads::share_count(8);
}

std::vector<RowRange> row_ranges(std::int64_t first, std::int64_t last, unsigned count) {
  const std::uint64_t step =
      (static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first)) / count + 1;
  std::vector<RowRange> ranges(count);
  for (unsigned i = 0; i < count; ++i) {
    ranges[i].lo = i == 0 ? std::numeric_limits<std::int64_t>::min()
                          : static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + i * step);
    ranges[i].hi = i + 1 == count
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + (i + 1) * step - 1);
  }
  return ranges;
}

std::optional<Statement> prepare_range(Database& db, const std::string& sql, const std::vector<std::string>& texts,
                                       const RowRange& rows) {
  auto st = db.prepare(sql);
  if (!st) return std::nullopt;
  int index = 1;
  for (const auto& value : texts) {
    if (!st->bind_text(index++, value)) return std::nullopt;
  }
  if (!st->bind_int(index, rows.lo) || !st->bind_int(index + 1, rows.hi)) return std::nullopt;
  return std::move(st).value();
}

std::string_view column_text(sqlite3_stmt* st, int column) {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  const int size = sqlite3_column_bytes(st, column);
  return {data ? data : "", static_cast<std::size_t>(size)};
}

int nocase_compare(std::string_view a, std::string_view b) {
  // The engine compares the common length with A-Z folded to a-z, stopping
  // early at a NUL byte of the first text; only when that part is equal
  // does the shorter text come first.
  const auto fold = [](unsigned char c) -> int { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] != '\0' &&
         fold(static_cast<unsigned char>(a[i])) == fold(static_cast<unsigned char>(b[i]))) {
    ++i;
  }
  int r = i == n ? 0 : fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
  if (r == 0) r = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  return r;
}

bool rowid_bounds(Database& db, const char* table, std::int64_t& first, std::int64_t& last) {
  // Two subqueries: each is answered from one end of the table's tree.
  auto st = db.prepare(std::string("SELECT (SELECT MIN(rowid) FROM ") + table +
                       "), (SELECT MAX(rowid) FROM " + table + ")");
  return st && st->step() == Statement::Step::Row && st->read_i64(0, first) && st->read_i64(1, last);
}

bool worth_splitting(std::int64_t first, std::int64_t last) {
  if (last < first || scan_connections() < 2) return false;
  const std::uint64_t span_less_one = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  return g_tuning.min_rows == 0 || span_less_one >= g_tuning.min_rows - 1;
}

std::optional<ScanPage> split_scan(Database& own, const ScanRequest& request) {
  if (!worth_splitting(request.first_rowid, request.last_rowid) || !utf8_database(own)) return std::nullopt;
  const std::uint64_t keep = request.limit == 0
                                 ? 0
                                 : (request.offset > std::numeric_limits<std::uint64_t>::max() - request.limit
                                        ? std::numeric_limits<std::uint64_t>::max()
                                        : request.offset + request.limit);
  // More ranges than connections, each connection taking the next range
  // as it finishes one: rows cost unequal time, and a thread may wait for a
  // core, so that equal shares would end at unequal times.
  const unsigned workers = scan_connections();
  const auto ranges = row_ranges(request.first_rowid, request.last_rowid, workers * kRangesPerWorker);
  std::vector<RangeResult> results(ranges.size());
  std::atomic<std::size_t> next_range{0};

  std::optional<ScanJoin> join;
  if (request.join != nullptr) join.emplace(*request.join);
  const std::size_t join_parts = join ? join->parts() : 0;
  // A range scanned before the join table was ready holds waiting rows;
  // whichever thread first sees both joins them, while the others scan on.
  std::vector<std::atomic<bool>> unjoined(ranges.size());
  const auto join_scanned = [&] {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (unjoined[i].load() && unjoined[i].exchange(false)) join_waiting(results[i], *join, request.order, keep);
    }
  };
  const ScanJoin* scan_join = join ? &*join : nullptr;
  // Once any range or part has failed the scan's answer is lost, so the
  // others take no further range: the single connection answers sooner.
  std::atomic<bool> given_up{false};
  const auto scan_ranges = [&](Database& db) {
    for (std::size_t i; !given_up.load(std::memory_order_relaxed) && (i = next_range.fetch_add(1)) < ranges.size();) {
      if (!scan_range(db, request, scan_join, ranges[i], keep, results[i])) return false;
      if (results[i].waiting.empty()) continue;
      unjoined[i] = true;
      if (join->ready()) join_scanned();
    }
    return true;
  };
  // Every connection takes the join table's parts first: the table is
  // small beside the scan, and once it is ready the scanned rows are joined
  // as they come instead of waiting to be joined on one thread at the end.
  std::atomic<std::size_t> next_part{0};
  const bool scanned = on_helper_connections(own, workers, [&](std::size_t, Database& db) {
    const ScanCache cache(db);
    bool done = true;
    for (std::size_t part; done && !given_up.load(std::memory_order_relaxed) &&
                           (part = next_part.fetch_add(1)) < join_parts;) {
      done = join->read(part, db);
    }
    if (done && join && join->ready()) join_scanned();
    done = done && scan_ranges(db);
    if (!done) given_up = true;
    return done;
  });
  if (!scanned || given_up) return std::nullopt;
  if (join) join_scanned();
  ++g_answered;

  ScanPage page;
  std::vector<Kept> all;
  for (auto& result : results) {
    page.total += result.count;
    std::move(result.best.begin(), result.best.end(), std::back_inserter(all));
  }
  if (request.offset >= all.size()) return page;
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(keep, all.size()));
  const auto first = [&](const Kept& a, const Kept& b) { return before(request.order, a.keys(), b.keys()); };
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(end), all.end(), first);
  for (std::size_t i = static_cast<std::size_t>(request.offset); i < end; ++i) {
    page.rows.push_back(ScanRow{all[i].id, all[i].second_id});
  }
  return page;
}

ScanTuning scan_tuning() {
  return g_tuning;
}
void set_scan_tuning(const ScanTuning& tuning) {
  g_tuning = tuning;
}
std::uint64_t split_scans_answered() {
  return g_answered.load();
}

}  // namespace corvane::store

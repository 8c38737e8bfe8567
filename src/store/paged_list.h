// One page of a list of rows, searched and in a named order, with the number
// of all rows that match. Each list of the system (the papers, a run's
// decisions) is one description: its table, what a search reads, its
// orders, and the columns of a page row. page_list() reads any description
// and picks how: from that one description come every statement of every
// plan, so that a plan cannot search, order or filter otherwise than the
// others.
//
// The plans, for one request:
// - split: the search, or an order that no index serves, needs a pass over
//   every row; on a large table that pass is split by row id range across
//   connections (split_scan.h), with a join made in memory (scan_join.h)
//   when the join's chosen rows are many;
// - matches: a search over a list without a join gathers its matches once
//   into a table of the connection's own temporary store, which then gives
//   both the count and the page;
// - statements: a count and a page statement. The count of a large joined
//   list without a search is shared out among connections by the listed
//   table's key; otherwise the join is driven from its narrower side.
// Every plan answers alike; a split that gives up hands the request on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/sqlite.h"
#include "store/split_scan.h"

namespace corvane::store {

// A named order: the title, or a number or text key column and then the
// title. Without a key the order is `scan`'s alone.
struct ListOrder {
  std::string_view name;      // the `sort` text that chooses it, compared byte for byte
  ScanOrder scan;             // Title, NumberThenTitle or TextThenTitle
  const char* key = nullptr;  // the number or text column before the title
  bool indexed = false;       // an index serves it, so its page needs no pass over every row
};

// The rows of a second table that join the listed rows, those of them that
// pass a filter: each listed row meets the chosen row whose `column` equals
// its own `key`, at most one.
struct ListJoin {
  const char* table;   // its name
  const char* alias;   // how the statements name it
  const char* column;  // its column that the listed rows' key meets
  const char* key;     // the listed table's column that it meets
  // The condition a chosen row meets, over the request's values ?1 to ?n.
  const char* filter;
  // A condition the chosen rows meet that an index answers at once, which
  // bounds the row ids that hold them (the same values).
  const char* stretch;
  // How many rows the filter chooses, read cheaply (the same values): the
  // plan is chosen by it, so it may be an estimate.
  const char* chosen;
  // Values of the listed table's key that share it into parts of about
  // equal size, for a count split among connections; none for no split.
  std::span<const char* const> key_bounds;
};

struct ListDescription {
  const char* table;  // the listed table; its row id is the saved order
  const char* alias;  // how the statements name it
  const char* title;  // its title column, the last key of every named order
  // The columns a search reads: a row matches when one of them holds the
  // search text, under the engine's LIKE ("%" and "_" stay wildcards, only
  // A-Z fold, a null never matches).
  std::span<const char* const> searched;
  std::span<const ListOrder> orders;
  // The page row's columns, as the row writer reads them, over the aliases.
  const char* columns;
  std::uint32_t page_cap;  // the most rows a page holds
  const ListJoin* join = nullptr;
};

struct ListRequest {
  std::vector<std::string> values{};  // the join's values, ?1 onwards
  std::string_view search{};          // already trimmed; empty for none
  std::optional<std::string_view> sort{};
  std::uint32_t limit = 0;
  std::uint32_t offset = 0;
};

// What could not be done; the caller words it.
enum class ListStep : std::uint8_t {
  Count,    // the count
  Prepare,  // preparing the page's statement
  Bind,     // binding its values
  Start,    // stepping to its first row
  Row,      // stepping to a later row, or a value that is not of its type
};

// Writes one page row from the statement's current row; false for a value
// that is not of its type.
using ListRowWriter = std::function<bool(JsonWriter&, const sql::Statement&)>;

// {"total": the number of matches, "rows": [the page]}, or the step that
// failed.
struct ListPage {
  std::optional<ListStep> failed;
  JsonText json;
};

ListPage page_list(sql::Database& db, const ListDescription& list, const ListRequest& request,
                   const ListRowWriter& write_row);

// The joined rows that the filter chooses, in the join's order: the
// listed table first. " FROM ... WHERE ...", values as for the filter.
std::string joined_rows(const ListDescription& list);

}  // namespace corvane::store

#include "store/paged_list.h"

#include <algorithm>
#include <iterator>

#include "store/helper_connections.h"
#include "store/scan_join.h"

namespace corvane::store {

namespace {

using Step = sql::Statement::Step;

// Every statement numbers its parameters alike: the join's values ?1 to
// ?n, then the search text, the page size and the offset. A statement
// binds those it has.
struct Parameters {
  int search;
  int limit;
  int offset;
};
Parameters parameters(const ListRequest& request) {
  const int n = static_cast<int>(request.values.size());
  return {n + 1, n + 2, n + 3};
}

std::string qualified(const char* alias, const char* column) {
  return std::string(alias) + "." + column;
}

const ListOrder* order_for(const ListDescription& list, const std::optional<std::string_view>& sort) {
  if (sort) {
    for (const ListOrder& order : list.orders) {
      if (order.name == *sort) return &order;
    }
  }
  return nullptr;  // the saved order
}

// The order clause over the given names of the order's key, the title and
// the row id. Only A-Z fold in the text orders (the engine's NOCASE), and
// nulls sort below every value, so rows without the number come last and
// rows without the text first.
std::string order_clause(const ListOrder* order, const std::string& key, const std::string& title,
                         const std::string& row) {
  if (order == nullptr) return row + " ASC";
  const std::string by_title = title + " COLLATE NOCASE ASC";
  switch (order->scan) {
    case ScanOrder::NumberThenTitle:
      return key + " DESC, " + by_title;
    case ScanOrder::TextThenTitle:
      return key + " COLLATE NOCASE ASC, " + by_title;
    case ScanOrder::Title:
    case ScanOrder::Saved:
      break;
  }
  return by_title;
}

std::string table_order(const ListDescription& list, const ListOrder* order) {
  return order_clause(order, order != nullptr && order->key != nullptr ? qualified(list.alias, order->key) : "",
                      qualified(list.alias, list.title), qualified(list.alias, "rowid"));
}

// "(p.title LIKE '%' || ?3 || '%' OR ...)": the text is not escaped, so
// "%" and "_" in it stay wildcards.
std::string search_clause(const ListDescription& list, int parameter) {
  const std::string like = " LIKE '%' || ?" + std::to_string(parameter) + " || '%'";
  std::string sql = "(";
  for (const char* column : list.searched) {
    if (sql.size() > 1) sql += " OR ";
    sql += qualified(list.alias, column) + like;
  }
  return sql + ")";
}

std::string listed_table(const ListDescription& list) {
  return std::string(list.table) + " " + list.alias;
}

// The join, driven from the listed table or from the chosen rows. CROSS
// JOIN keeps the tables in the order written.
std::string from_joined(const ListDescription& list, bool chosen_first) {
  const ListJoin& join = *list.join;
  const std::string joined = std::string(join.table) + " " + join.alias;
  const std::string on = qualified(join.alias, join.column) + " = " + qualified(list.alias, join.key);
  return chosen_first ? " FROM " + joined + " CROSS JOIN " + listed_table(list) + " ON " + on
                      : " FROM " + listed_table(list) + " CROSS JOIN " + joined + " ON " + on;
}

// The rows of the list that pass the join's filter and the search.
std::string rows_where(const ListDescription& list, const ListRequest& request, bool chosen_first) {
  std::string sql = list.join != nullptr ? from_joined(list, chosen_first) : " FROM " + listed_table(list);
  std::string where;
  if (list.join != nullptr) where = std::string("(") + list.join->filter + ")";
  if (!request.search.empty()) {
    where += (where.empty() ? "" : " AND ") + search_clause(list, parameters(request).search);
  }
  return where.empty() ? sql : sql + " WHERE " + where;
}

// Binds the request's values, search text and page to the parameters the
// statement has.
bool bind(sql::Statement& st, const ListRequest& request) {
  const int count = sqlite3_bind_parameter_count(st.handle());
  const Parameters at = parameters(request);
  for (int i = 0; i < static_cast<int>(request.values.size()) && i < count; ++i) {
    if (!st.bind_text(i + 1, request.values[static_cast<std::size_t>(i)])) return false;
  }
  return (at.search > count || st.bind_text(at.search, request.search)) &&
         (at.limit > count || st.bind_int(at.limit, request.limit)) &&
         (at.offset > count || st.bind_int(at.offset, request.offset));
}

std::optional<std::uint64_t> one_count(sql::Database& db, const std::string& sql, const ListRequest& request) {
  auto count = db.prepare(sql);
  std::uint64_t n = 0;
  if (!count || !bind(*count, request) || count->step() != Step::Row || !count->read_u64(0, n)) {
    return std::nullopt;
  }
  return n;
}

void begin_page(JsonWriter& json, std::uint64_t total) {
  json.begin_object().field("total", total).key("rows").begin_array();
}

// Writes the statement's rows into the page; the failed step, if any.
std::optional<ListStep> write_rows(JsonWriter& json, sql::Statement& page, const ListRowWriter& write_row) {
  for (bool first = true;; first = false) {
    const Step step = page.step();
    if (step == Step::Done) return std::nullopt;
    if (step == Step::Error) return first ? ListStep::Start : ListStep::Row;
    if (!write_row(json, page)) return ListStep::Row;
  }
}

ListPage failed(ListStep step) {
  return ListPage{step, {}};
}

// The split plan; nothing when the scan was not split or gave up, or a row
// it found is gone by the time it is read.
std::optional<ListPage> split_page(sql::Database& db, const ListDescription& list, const ListRequest& request,
                                   const ListOrder* order, std::int64_t first_rowid, std::int64_t last_rowid,
                                   const ListRowWriter& write_row) {
  const Parameters at = parameters(request);
  const auto key = [&](bool used, const char* column) {
    return used ? qualified(list.alias, column) : std::string("NULL");
  };
  const ScanOrder scan = order != nullptr ? order->scan : ScanOrder::Saved;
  ScanRequest scan_request;
  scan_request.sql = "SELECT " + qualified(list.alias, "rowid") + ", NULL, " +
                     key(scan == ScanOrder::NumberThenTitle, order != nullptr ? order->key : nullptr) + ", " +
                     key(scan == ScanOrder::TextThenTitle, order != nullptr ? order->key : nullptr) + ", " +
                     key(scan != ScanOrder::Saved, list.title) +
                     (list.join != nullptr ? ", " + qualified(list.alias, list.join->key) : "") + " FROM " +
                     listed_table(list) + " WHERE " + qualified(list.alias, "rowid") + " BETWEEN ?" +
                     std::to_string(at.limit) + " AND ?" + std::to_string(at.offset) +
                     (request.search.empty() ? "" : " AND " + search_clause(list, at.search));
  scan_request.texts = request.values;
  scan_request.texts.emplace_back(request.search);
  scan_request.order = scan;
  scan_request.first_rowid = first_rowid;
  scan_request.last_rowid = last_rowid;
  scan_request.offset = request.offset;
  scan_request.limit = std::min(request.limit, list.page_cap);

  // The chosen rows of a join are read in row id order over the stretch
  // that holds them, their filter still tested on every row: a run's rows
  // were written together, so that stretch is as a rule all its own, and
  // reading it costs no index search per row.
  JoinRequest chosen;
  if (list.join != nullptr) {
    const ListJoin& join = *list.join;
    const std::string joined = std::string(join.table) + " " + join.alias;
    const std::string row = qualified(join.alias, "rowid");
    auto bounds = db.prepare("SELECT (SELECT MIN(" + row + ") FROM " + joined + " WHERE " + join.stretch +
                             "), (SELECT MAX(" + row + ") FROM " + joined + " WHERE " + join.stretch + ")");
    if (!bounds || !bind(*bounds, request) || bounds->step() != Step::Row) return std::nullopt;
    // No chosen rows at all leave the range empty.
    if (!bounds->is_null(0) && !bounds->is_null(1) &&
        (!bounds->read_i64(0, chosen.first_rowid) || !bounds->read_i64(1, chosen.last_rowid))) {
      return std::nullopt;
    }
    const int n = static_cast<int>(request.values.size());
    chosen.sql = "SELECT " + qualified(join.alias, join.column) + ", " + row + " FROM " + joined +
                 " NOT INDEXED WHERE " + row + " BETWEEN ?" + std::to_string(n + 1) + " AND ?" +
                 std::to_string(n + 2) + " AND (" + join.filter + ")";
    chosen.texts = request.values;
    scan_request.join = &chosen;
  }
  auto found = split_scan(db, scan_request);
  if (!found) return std::nullopt;

  // The page's values, read by row id on the command's own connection.
  std::string sql = "SELECT " + std::string(list.columns) + " FROM " + listed_table(list);
  if (list.join != nullptr) {
    const ListJoin& join = *list.join;
    sql += " CROSS JOIN " + std::string(join.table) + " " + join.alias + " WHERE " +
           qualified(list.alias, "rowid") + " = ?1 AND " + qualified(join.alias, "rowid") + " = ?2 AND " +
           qualified(join.alias, join.column) + " = " + qualified(list.alias, join.key);
  } else {
    sql += " WHERE " + qualified(list.alias, "rowid") + " = ?1";
  }
  auto row = db.prepare(sql);
  if (!row) return failed(ListStep::Prepare);
  ListPage answer;
  answer.json.reserve(4096);
  JsonWriter json(answer.json);
  begin_page(json, found->total);
  bool first = true;
  for (const ScanRow& hit : found->rows) {
    row->reset();
    if (!row->bind_int(1, hit.id) || (list.join != nullptr && (!hit.second_id || !row->bind_int(2, *hit.second_id)))) {
      return failed(ListStep::Bind);
    }
    const Step step = row->step();
    // A row gone since the scan: the single connection answers instead.
    if (step == Step::Done) return std::nullopt;
    if (step == Step::Error) return failed(first ? ListStep::Start : ListStep::Row);
    first = false;
    if (!write_row(json, *row)) return failed(ListStep::Row);
  }
  json.end_array().end_object();
  return answer;
}

// The count of a large joined list without a search, shared out among
// connections by the listed table's key: each joins its share of the
// listed rows, as the single statement joins them all, and needs only the
// key's index, not the rows. Nothing when anything failed.
std::optional<std::uint64_t> split_count(sql::Database& db, const ListDescription& list,
                                         const ListRequest& request) {
  const ListJoin& join = *list.join;
  const std::size_t shares = join.key_bounds.size() + 1;
  const std::string key = qualified(list.alias, join.key);
  const int n = static_cast<int>(request.values.size());
  std::vector<std::uint64_t> counts(shares);
  const bool counted = on_helper_connections(
      db, shares,
      [&](std::size_t i, sql::Database& connection) {
        std::string sql = "SELECT COUNT(*)" + rows_where(list, request, false);
        if (i > 0) sql += " AND " + key + " >= ?" + std::to_string(n + 1);
        if (i + 1 < shares) sql += " AND " + key + " < ?" + std::to_string(n + 2);
        auto count = connection.prepare(sql);
        if (!count) return false;
        for (int v = 0; v < n; ++v) {
          if (!count->bind_text(v + 1, request.values[static_cast<std::size_t>(v)])) return false;
        }
        return (i == 0 || count->bind_text(n + 1, join.key_bounds[i - 1])) &&
               (i + 1 == shares || count->bind_text(n + 2, join.key_bounds[i])) && count->step() == Step::Row &&
               count->read_u64(0, counts[i]);
      },
      OnFailure::StopTheOthers);
  if (!counted) return std::nullopt;
  std::uint64_t total = 0;
  for (const std::uint64_t count : counts) total += count;
  return total;
}

// The matches plan's table, in the connection's own temporary store (the
// project database is not written). The keys are copied without any column
// type, so they compare exactly as the stored values do.
constexpr const char* kMatchesTable =
    "PRAGMA temp_store = MEMORY; "
    "CREATE TEMP TABLE list_matches(listed_row INTEGER PRIMARY KEY, order_key, title_key)";

std::optional<std::uint64_t> gather_matches(sql::Database& db, const ListDescription& list,
                                            const ListRequest& request, const ListOrder* order) {
  if (!db.exec(kMatchesTable)) return std::nullopt;
  auto gather = db.prepare("INSERT INTO temp.list_matches SELECT " + qualified(list.alias, "rowid") + ", " +
                           (order != nullptr && order->key != nullptr ? qualified(list.alias, order->key) : "NULL") +
                           ", " + (order != nullptr ? qualified(list.alias, list.title) : "NULL") +
                           rows_where(list, request, false));
  if (!gather || !bind(*gather, request) || !gather->run()) return std::nullopt;
  return one_count(db, "SELECT COUNT(*) FROM temp.list_matches", request);
}

// The page is chosen among the matches' keys first, so that only its own
// rows are read from the listed table.
std::string matches_page(const ListDescription& list, const ListRequest& request, const ListOrder* order) {
  const Parameters at = parameters(request);
  const std::string by = order_clause(order, "order_key", "title_key", "listed_row");
  return "SELECT " + std::string(list.columns) + " FROM (SELECT * FROM temp.list_matches ORDER BY " + by +
         " LIMIT ?" + std::to_string(at.limit) + " OFFSET ?" + std::to_string(at.offset) + ") AS m JOIN " +
         list.table + " AS " + list.alias + " ON " + qualified(list.alias, "rowid") + " = m.listed_row ORDER BY " +
         by;
}

}  // namespace

ListPage page_list(sql::Database& db, const ListDescription& list, const ListRequest& request,
                   const ListRowWriter& write_row) {
  const ListOrder* order = order_for(list, request.sort);
  std::int64_t first_rowid = 0;
  std::int64_t last_rowid = -1;
  const bool bounded = rowid_bounds(db, list.table, first_rowid, last_rowid);
  const std::uint64_t listed =
      bounded ? static_cast<std::uint64_t>(last_rowid) - static_cast<std::uint64_t>(first_rowid) + 1 : 0;
  const bool large = bounded && worth_splitting(first_rowid, last_rowid);

  // How many rows the join chooses; it only chooses the plan.
  std::uint64_t chosen = 0;
  if (list.join != nullptr) {
    if (auto count = one_count(db, list.join->chosen, request)) chosen = *count;
  }

  // A split scan reads every listed row and joins the chosen rows in
  // memory. Driven by the chosen rows instead, the single statements read
  // only their listed rows, one by one: the cheaper way when those are less
  // than about a fifth of the listed rows.
  const bool needs_pass = !request.search.empty() || (order != nullptr && !order->indexed);
  if (needs_pass && large && (list.join == nullptr || chosen >= listed / 5)) {
    if (auto answer = split_page(db, list, request, order, first_rowid, last_rowid, write_row)) {
      return std::move(*answer);
    }
  }

  const bool matches = list.join == nullptr && !request.search.empty();
  std::optional<std::uint64_t> total;
  if (matches) {
    total = gather_matches(db, list, request, order);
  } else if (list.join != nullptr && request.search.empty() && large && !list.join->key_bounds.empty()) {
    total = split_count(db, list, request);
  }
  if (!total) {
    // Driven by the chosen rows when they are fewer: the join's index
    // narrows them first.
    total = one_count(db, "SELECT COUNT(*)" + rows_where(list, request, list.join != nullptr && chosen < listed),
                      request);
  }
  if (!total) return failed(ListStep::Count);

  const Parameters at = parameters(request);
  auto page = db.prepare(matches ? matches_page(list, request, order)
                                 : "SELECT " + std::string(list.columns) + rows_where(list, request, false) +
                                       " ORDER BY " + table_order(list, order) + " LIMIT ?" +
                                       std::to_string(at.limit) + " OFFSET ?" + std::to_string(at.offset));
  if (!page) return failed(ListStep::Prepare);
  if (!bind(*page, {request.values, request.search, request.sort, std::min(request.limit, list.page_cap),
                    request.offset})) {
    return failed(ListStep::Bind);
  }
  ListPage answer;
  answer.json.reserve(4096);
  JsonWriter json(answer.json);
  begin_page(json, *total);
  // A page past the count holds nothing: without a match to stop at, the
  // page statement would read every row once more to find that out.
  if (request.limit != 0 && request.offset < *total) {
    if (auto step = write_rows(json, *page, write_row)) return failed(*step);
  }
  json.end_array().end_object();
  return answer;
}

std::string joined_rows(const ListDescription& list) {
  return rows_where(list, ListRequest{}, false);
}

}  // namespace corvane::store

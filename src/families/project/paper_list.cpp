// One page of a project's papers for the Papers sheet: searched over title,
// authors, journal and DOI, in one of three named orders or in saved order,
// with the number of all papers that match.
#include "families/project/paper_list.h"

#include <algorithm>
#include <string_view>

#include "base/json.h"
#include "base/sqlite.h"
#include "base/text.h"
#include "store/project_database.h"
#include "store/split_scan.h"

namespace corvane::project {

namespace {

constexpr std::uint32_t kPageCap = 500;

// The four orders, by the `sort` key. Only A-Z fold in the title order (the
// engine's NOCASE), and nulls sort below every number, so papers without a
// count or a year come last in the descending orders.
struct Order {
  const char* papers;   // over the columns of `papers`
  const char* matches;  // over the keys copied into `temp.matches`
  store::ScanOrder scan;  // the same order for a split scan
  const char* keys;     // the split scan's number and title key columns
};
constexpr Order kByCitations = {"citation_count DESC, title COLLATE NOCASE ASC",
                                "citations_key DESC, title_key COLLATE NOCASE ASC",
                                store::ScanOrder::NumberThenTitle, "citation_count, NULL, title"};
constexpr Order kByTitle = {"title COLLATE NOCASE ASC", "title_key COLLATE NOCASE ASC", store::ScanOrder::Title,
                            "NULL, NULL, title"};
constexpr Order kByYear = {"publication_year DESC, title COLLATE NOCASE ASC",
                           "year_key DESC, title_key COLLATE NOCASE ASC", store::ScanOrder::NumberThenTitle,
                           "publication_year, NULL, title"};
constexpr Order kBySaved = {"rowid ASC", "paper ASC", store::ScanOrder::Saved, "NULL, NULL, NULL"};

// The key is compared byte for byte: "Year" is not "year".
const Order& order_for(const std::optional<std::string>& sort) {
  if (sort) {
    if (*sort == "citations") return kByCitations;
    if (*sort == "title") return kByTitle;
    if (*sort == "year") return kByYear;
  }
  return kBySaved;
}

constexpr const char* kColumns =
    "title, authors_raw, publication_year, source_title, citation_count, doi, issn";

// Without a search text every paper matches: the count needs no scan and the
// saved and year orders are served by the table and its index.
constexpr const char* kCountAll = "SELECT COUNT(*) FROM papers";
std::string all_papers_page(const Order& order) {
  return std::string("SELECT ") + kColumns + " FROM papers ORDER BY " + order.papers + " LIMIT ?1 OFFSET ?2";
}

// A search cannot use an index ("%" leads the pattern), and on a project with
// full source records one pass over `papers` is most of the time of a page.
// So the search runs once: the matching papers' row ids and sort keys go into
// a table of the connection's own temporary store (the project database is
// not written), which then gives both the count and the page. The keys are
// copied without any column type, so they compare exactly as the stored
// values do.
//
// ?1 is the trimmed search text, never empty here. The engine's LIKE folds only A-Z, and "%"
// and "_" in the text stay wildcards on purpose. A null column never
// matches, and the ISSN is not searched.
constexpr const char* kCreateMatches =
    "PRAGMA temp_store = MEMORY; "
    "CREATE TEMP TABLE matches(paper INTEGER PRIMARY KEY, title_key, citations_key, year_key)";
constexpr const char* kCollectMatches =
    "INSERT INTO temp.matches SELECT rowid, title, citation_count, publication_year FROM papers "
    "WHERE title LIKE '%' || ?1 || '%' OR authors_raw LIKE '%' || ?1 || '%' OR "
    "source_title LIKE '%' || ?1 || '%' OR doi LIKE '%' || ?1 || '%'";
constexpr const char* kCountMatches = "SELECT COUNT(*) FROM temp.matches";
// The page is chosen among the keys first, so only its own rows are read
// from `papers`.
std::string matches_page(const Order& order) {
  return std::string("SELECT p.title, p.authors_raw, p.publication_year, p.source_title, p.citation_count, "
                     "p.doi, p.issn FROM (SELECT * FROM temp.matches ORDER BY ") +
         order.matches + " LIMIT ?1 OFFSET ?2) AS m JOIN papers AS p ON p.rowid = m.paper ORDER BY " +
         order.matches;
}

using Step = sql::Statement::Step;

// A text column that may be null, null read as the empty text.
bool read_text_or_empty(const sql::Statement& s, int column, std::string& out) {
  if (s.is_null(column)) {
    out.clear();
    return true;
  }
  return s.read_text(column, out);
}

// Writes one page row as it is read; false for a value of the wrong type.
bool write_row(JsonWriter& json, const sql::Statement& row) {
  std::string title, authors, journal, doi, issn;
  std::optional<std::int32_t> year;
  std::optional<std::uint32_t> citations;
  if (!row.read_text(0, title) || !read_text_or_empty(row, 1, authors) || !row.read_optional_i32(2, year) ||
      !read_text_or_empty(row, 3, journal) || !row.read_optional_u32(4, citations) ||
      !read_text_or_empty(row, 5, doi) || !read_text_or_empty(row, 6, issn)) {
    return false;
  }
  json.begin_object()
      .field("title", title)
      .field("authors", authors)
      .field("year", year)
      .field("journal", journal)
      .field("citations", citations)
      .field("doi", doi)
      .field("issn", issn)
      .end_object();
  return true;
}

// A search, or an order that no index serves, reads every paper. On a large
// project that pass is split by row id range across a few connections
// (store/split_scan.h), which answer the count and the page's row ids; the
// page's values are then read by row id on the command's own connection.
// Nothing when the split did not happen or gave up: the single-connection
// statements below then answer.
std::optional<Result<JsonText>> split_page(sql::Database& db, std::string_view search,
                                        const Order& order, std::uint32_t limit, std::uint32_t offset) {
  const bool indexed_order = &order == &kBySaved || &order == &kByYear;
  if (search.empty() && indexed_order) return std::nullopt;
  store::ScanRequest request;
  if (!store::rowid_bounds(db, "papers", request.first_rowid, request.last_rowid) ||
      !store::worth_splitting(request.first_rowid, request.last_rowid)) {
    return std::nullopt;
  }
  request.sql = std::string("SELECT rowid, NULL, ") + order.keys + " FROM papers WHERE rowid BETWEEN ?2 AND ?3" +
                (search.empty() ? ""
                                : " AND (title LIKE '%' || ?1 || '%' OR authors_raw LIKE '%' || ?1 || '%' OR "
                                  "source_title LIKE '%' || ?1 || '%' OR doi LIKE '%' || ?1 || '%')");
  request.texts = {std::string(search)};
  request.order = order.scan;
  request.offset = offset;
  request.limit = std::min(limit, kPageCap);
  auto found = store::split_scan(db, request);
  if (!found) return std::nullopt;

  auto row = db.prepare(std::string("SELECT ") + kColumns + " FROM papers WHERE rowid = ?1");
  if (!row) return fail("The project records could not be prepared.");
  std::string out;
  out.reserve(4096);
  JsonWriter json(out);
  json.begin_object().field("total", found->total).key("rows").begin_array();
  bool first = true;
  for (const store::ScanRow& paper : found->rows) {
    row->reset();
    if (!row->bind_int(1, paper.id)) return fail("The project records could not be read.");
    const Step step = row->step();
    // A paper gone since the scan: the single scan answers instead.
    if (step == Step::Done) return std::nullopt;
    if (step == Step::Error) {
      return fail(first ? "The project records could not be read." : "A project record is damaged.");
    }
    first = false;
    if (!write_row(json, *row)) return fail("A project record is damaged.");
  }
  json.end_array().end_object();
  return out;
}

// Gathers the matches of a non-empty search and counts them.
bool count_matches(sql::Database& db, std::string_view search, std::uint64_t& total) {
  if (!db.exec(kCreateMatches)) return false;
  auto collect = db.prepare(kCollectMatches);
  if (!collect || !collect->bind_text(1, search) || !collect->run()) return false;
  auto count = db.prepare(kCountMatches);
  return count && count->step() == Step::Row && count->read_u64(0, total);
}

}  // namespace

Result<JsonText> list_papers(const std::string& project_path, const std::string& query,
                          const std::optional<std::string>& sort, std::uint32_t limit, std::uint32_t offset) {
  const Order& order = order_for(sort);

  auto opened = store::open_project_database(project_path, store::Access::ReadOnly);
  if (!opened) {
    return say(opened.failure(), {{Kind::NotFound, "Open a valid Corvane project first."},
                                  {Kind::Unavailable, "The project could not be opened."}});
  }
  sql::Database& db = opened->connection;

  const std::string_view search = text::trim(query);

  if (auto answer = split_page(db, search, order, limit, offset)) return std::move(*answer);

  std::uint64_t total = 0;
  if (search.empty()) {
    auto count = db.prepare(kCountAll);
    if (!count || count->step() != Step::Row || !count->read_u64(0, total)) {
      return fail("The project records could not be counted.");
    }
  } else if (!count_matches(db, search, total)) {
    return fail("The project records could not be counted.");
  }

  auto page = db.prepare(search.empty() ? all_papers_page(order) : matches_page(order));
  if (!page) return fail("The project records could not be prepared.");
  if (!page->bind_int(1, std::min(limit, kPageCap)) || !page->bind_int(2, offset)) {
    return fail("The project records could not be read.");
  }

  std::string out;
  out.reserve(4096);
  JsonWriter json(out);
  json.begin_object().field("total", total).key("rows").begin_array();

  bool first = true;
  while (true) {
    const Step step = page->step();
    if (step == Step::Done) break;
    // The first step is what starts the query; a failure there is not a
    // damaged row.
    if (step == Step::Error) {
      return fail(first ? "The project records could not be read." : "A project record is damaged.");
    }
    first = false;
    if (!write_row(json, *page)) return fail("A project record is damaged.");
  }
  json.end_array().end_object();
  return out;
}

}  // namespace corvane::project

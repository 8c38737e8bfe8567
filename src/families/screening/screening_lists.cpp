// The stored runs, newest first, and one page of a run's decisions.
#include "families/screening/screening_lists.h"

#include <algorithm>
#include <string>

#include "base/json.h"
#include "base/sqlite.h"
#include "base/text.h"
#include "families/screening/screening_project.h"
#include "store/dataset_summary.h"
#include "store/helper_connections.h"
#include "store/project_database.h"
#include "store/split_scan.h"

namespace corvane {

namespace screening {

bool is_decision_filter(std::string_view decision) {
  return decision == "all" || decision == "included" || decision == "excluded";
}

std::string decision_filter(bool searching, bool papers_first) {
  // CROSS JOIN keeps the tables in the order written.
  std::string sql = papers_first ? " FROM papers p CROSS JOIN paper_screening s ON s.paper_id = p.id"
                                 : " FROM paper_screening s CROSS JOIN papers p ON p.id = s.paper_id";
  sql += " WHERE s.rule_id = ?1 AND (?2 = 'all' OR s.decision = ?2)";
  sql += searching ? " AND (?3 = '' OR p.title LIKE '%' || ?3 || '%' OR p.source_title LIKE '%' || ?3 || '%'"
                     " OR p.authors_raw LIKE '%' || ?3 || '%')"
                   : " AND ?3 = ''";
  return sql;
}

}  // namespace screening

namespace {

using Step = sql::Statement::Step;

constexpr const char* kRuns =
    "SELECT id, label, rule_json, data_manifest, created_at, included_count, excluded_count "
    "FROM screening_rules ORDER BY created_at DESC";

constexpr std::uint32_t kPageCap = 1000;

// The order clauses a caller may choose by name; anything else keeps the
// order in which the papers were stored.
const char* order_clause(const std::optional<std::string>& sort) {
  struct Entry {
    std::string_view name;
    const char* clause;
  };
  static constexpr Entry kSorts[] = {
      {"year", "p.publication_year DESC, p.title COLLATE NOCASE ASC"},
      {"title", "p.title COLLATE NOCASE ASC"},
      {"journal", "p.source_title COLLATE NOCASE ASC, p.title COLLATE NOCASE ASC"},
      {"citations", "p.citation_count DESC, p.title COLLATE NOCASE ASC"},
  };
  if (sort) {
    for (const auto& entry : kSorts) {
      if (entry.name == *sort) return entry.clause;
    }
  }
  return "p.rowid ASC";
}

// The same orders for a split scan: the order and its number, text and
// title key columns.
struct ScanKeys {
  store::ScanOrder order;
  const char* columns;
};
ScanKeys scan_keys(const std::optional<std::string>& sort) {
  if (sort) {
    if (*sort == "year") return {store::ScanOrder::NumberThenTitle, "p.publication_year, NULL, p.title"};
    if (*sort == "title") return {store::ScanOrder::Title, "NULL, NULL, p.title"};
    if (*sort == "journal") return {store::ScanOrder::TextThenTitle, "NULL, p.source_title, p.title"};
    if (*sort == "citations") return {store::ScanOrder::NumberThenTitle, "p.citation_count, NULL, p.title"};
  }
  return {store::ScanOrder::Saved, "NULL, NULL, NULL"};
}

bool bind_filter(sql::Statement& st, const std::string& rule_id, const std::string& decision,
                 std::string_view query) {
  return st.bind_text(1, rule_id) && st.bind_text(2, decision) && st.bind_text(3, query);
}

// One decision row of the page query, written as it is read.
bool write_decision(JsonWriter& out, const sql::Statement& st) {
  std::string title, authors, journal, issn, doi, decision, reason, method;
  std::optional<std::int32_t> year;
  std::optional<std::uint32_t> citations;
  std::optional<std::string> list, grade;
  if (!st.read_text(0, title) || !st.read_text(1, authors) || !st.read_optional_i32(2, year) ||
      !st.read_text(3, journal) || !st.read_text(4, issn) || !st.read_text(5, doi) ||
      !st.read_optional_u32(6, citations) || !st.read_text(7, decision) || !st.read_text(8, reason) ||
      !st.read_text_or_null(9, list) || !st.read_text_or_null(10, grade) || !st.read_text(11, method)) {
    return false;
  }
  out.begin_object();
  out.field("title", title);
  out.field("authors", authors);
  out.field("year", year);
  out.field("journal", journal);
  out.field("issn", issn);
  out.field("doi", doi);
  write_citations_field(out, citations);
  out.field("decision", decision);
  out.field("reason", reason);
  out.field("qualifyingList", list);
  out.field("qualifyingGrade", grade);
  out.field("matchMethod", method);
  out.end_object();
  return true;
}

constexpr const char* kPageColumns =
    "SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year, COALESCE(p.source_title, ''), "
    "COALESCE(p.issn, ''), COALESCE(p.doi, ''), p.citation_count, s.decision, s.reason, "
    "s.qualifying_list, s.qualifying_grade, s.match_method";

// Whether a page needs a pass over every paper: a search, or an order that
// no index serves. Without either, the single statements are quick.
bool needs_full_pass(std::string_view search, const std::optional<std::string>& sort) {
  return !search.empty() || (sort && (*sort == "title" || *sort == "journal" || *sort == "citations"));
}

// A split scan reads every paper and joins the chosen decisions in memory.
// Driven by the run instead, the single statements read only the papers of
// the chosen decisions, one by one; that is the cheaper way when those are
// less than about a fifth of the papers. The run's own tally tells which:
// it only chooses the way, and either way answers alike.
bool decisions_are_many(sql::Database& db, const std::string& rule_id, const std::string& decision,
                        std::uint64_t papers) {
  if (decision == "all") return true;
  auto count = db.prepare(
      "SELECT CASE ?2 WHEN 'included' THEN included_count ELSE excluded_count END FROM screening_rules "
      "WHERE id = ?1");
  std::uint64_t found = 0;
  return count && count->bind_text(1, rule_id) && count->bind_text(2, decision) && count->step() == Step::Row &&
         count->read_u64(0, found) && found >= papers / 5;
}

// The page of a large project through a scan of the papers split by row id
// range (store/split_scan.h), which answers the count and the ids of the
// page's papers and decisions; their values are then read by id on the
// command's own connection. Nothing when the split did not happen or gave
// up: the single statements then answer.
std::optional<Result<JsonText>> split_decisions_page(sql::Database& db, const std::string& rule_id,
                                                  const std::string& decision,
                                                  std::string_view search, const std::optional<std::string>& sort,
                                                  std::uint32_t limit, std::uint32_t offset) {
  if (!needs_full_pass(search, sort)) return std::nullopt;
  store::ScanRequest request;
  if (!store::rowid_bounds(db, "papers", request.first_rowid, request.last_rowid) ||
      !store::worth_splitting(request.first_rowid, request.last_rowid) ||
      !decisions_are_many(db, rule_id, decision,
                          static_cast<std::uint64_t>(request.last_rowid) -
                              static_cast<std::uint64_t>(request.first_rowid) + 1)) {
    return std::nullopt;
  }
  // The run's decisions that pass the decision filter, by paper id. A run's
  // rows were written in one transaction, so the row ids between its first
  // and its last decision are as a rule all its own: reading that stretch of
  // the table in row id order (the run's id still checked on every row)
  // costs no index search per row.
  store::JoinRequest chosen;
  {
    auto bounds = db.prepare(
        "SELECT (SELECT MIN(rowid) FROM paper_screening WHERE rule_id = ?1), "
        "(SELECT MAX(rowid) FROM paper_screening WHERE rule_id = ?1)");
    if (!bounds || !bounds->bind_text(1, rule_id) || bounds->step() != Step::Row) return std::nullopt;
    // A run without decisions (or no run at all) leaves the range empty.
    if (!bounds->is_null(0) && !bounds->is_null(1) &&
        (!bounds->read_i64(0, chosen.first_rowid) || !bounds->read_i64(1, chosen.last_rowid))) {
      return std::nullopt;
    }
  }
  chosen.sql =
      "SELECT paper_id, rowid FROM paper_screening NOT INDEXED WHERE rowid BETWEEN ?3 AND ?4 AND "
      "rule_id = ?1 AND (?2 = 'all' OR decision = ?2)";
  chosen.texts = {rule_id, decision};
  const ScanKeys keys = scan_keys(sort);
  request.sql = std::string("SELECT p.rowid, NULL, ") + keys.columns +
                ", p.id FROM papers p WHERE p.rowid BETWEEN ?2 AND ?3" +
                (search.empty() ? ""
                                : " AND (p.title LIKE '%' || ?1 || '%' OR p.source_title LIKE '%' || ?1 || '%'"
                                  " OR p.authors_raw LIKE '%' || ?1 || '%')");
  request.texts = {std::string(search)};
  request.join = &chosen;
  request.order = keys.order;
  request.offset = offset;
  request.limit = std::min(limit, kPageCap);
  auto found = store::split_scan(db, request);
  if (!found) return std::nullopt;

  auto row = db.prepare(std::string(kPageColumns) +
                        " FROM papers p CROSS JOIN paper_screening s WHERE p.rowid = ?1 AND s.rowid = ?2 AND "
                        "s.paper_id = p.id");
  if (!row) return fail("The screening decisions could not be prepared.");
  std::string out;
  JsonWriter writer(out);
  writer.begin_object();
  writer.field("total", found->total);
  writer.key("rows").begin_array();
  for (const store::ScanRow& hit : found->rows) {
    row->reset();
    if (!hit.second_id || !row->bind_int(1, hit.id) || !row->bind_int(2, *hit.second_id)) {
      return fail("The screening decisions could not be read.");
    }
    const Step step = row->step();
    // A decision or paper gone since the scan: the single statements answer.
    if (step == Step::Done) return std::nullopt;
    if (step == Step::Error || !write_decision(writer, *row)) {
      return fail("A screening decision is damaged.");
    }
  }
  writer.end_array();
  writer.end_object();
  return out;
}

// The count of a large project's decisions without a search, split among
// connections by paper id: each joins the decisions of its share of the
// papers, as the single statement joins them all. Nothing when the project
// is small or anything failed; the single statement then counts.
std::optional<std::uint64_t> split_count(sql::Database& db, const std::string& rule_id,
                                         const std::string& decision) {
  std::int64_t first = 0;
  std::int64_t last = -1;
  if (!store::rowid_bounds(db, "papers", first, last) || !store::worth_splitting(first, last)) {
    return std::nullopt;
  }
  // Paper ids are random hexadecimal texts, which these bounds share out
  // about evenly; any other id still falls in exactly one share.
  static constexpr const char* kBounds[] = {"4", "8", "c"};
  constexpr std::size_t kShares = std::size(kBounds) + 1;
  std::uint64_t counts[kShares] = {};
  const bool counted = store::on_helper_connections(
      db, kShares,
      [&](std::size_t i, sql::Database& connection) {
        std::string sql = "SELECT COUNT(*)" + screening::decision_filter(false, true);
        if (i > 0) sql += " AND p.id >= ?4";
        if (i + 1 < kShares) sql += " AND p.id < ?5";
        auto count = connection.prepare(sql);
        return count && bind_filter(*count, rule_id, decision, "") &&
               (i == 0 || count->bind_text(4, kBounds[i - 1])) &&
               (i + 1 == kShares || count->bind_text(5, kBounds[i])) && count->step() == Step::Row &&
               count->read_u64(0, counts[i]);
      },
      store::OnFailure::StopTheOthers);
  if (!counted) return std::nullopt;
  std::uint64_t total = 0;
  for (const std::uint64_t count : counts) total += count;
  return total;
}

}  // namespace

namespace screening {

Result<JsonText> list_screening_rules(const std::string& project_path) {
  auto opened = screening::open_for_screening(project_path, store::Access::ReadCurrent);
  if (!opened) return opened.failure();
  auto runs = opened->connection.prepare(kRuns);
  if (!runs) return fail("The screening history could not be read.");

  std::string out;
  JsonWriter writer(out);
  writer.begin_array();
  for (;;) {
    const Step step = runs->step();
    if (step == Step::Done) break;
    std::string id, label, rule_json, manifest, created_at;
    std::uint64_t included = 0;
    std::uint64_t excluded = 0;
    if (step == Step::Error || !runs->read_text(0, id) || !runs->read_text(1, label) ||
        !runs->read_text(2, rule_json) || !runs->read_text(3, manifest) || !runs->read_text(4, created_at) ||
        !runs->read_u64(5, included) || !runs->read_u64(6, excluded)) {
      return fail("A screening record is damaged.");
    }
    writer.begin_object();
    writer.field("ruleId", id);
    writer.field("label", label);
    writer.field("ruleJson", rule_json);
    writer.field("dataManifest", manifest);
    writer.field("createdAt", created_at);
    writer.field("included", included);
    writer.field("excluded", excluded);
    writer.end_object();
  }
  writer.end_array();
  return out;
}

Result<JsonText> list_screening_decisions(const std::string& project_path, const std::string& rule_id,
                                       const std::string& decision, const std::string& query,
                                       const std::optional<std::string>& sort, std::uint32_t limit,
                                       std::uint32_t offset) {
  if (!screening::is_decision_filter(decision)) return fail(screening::kDecisionFilterSentence);
  auto opened = screening::open_for_screening(project_path, store::Access::ReadCurrent);
  if (!opened) return opened.failure();
  sql::Database& db = opened->connection;
  const std::string_view search = text::trim(query);
  if (auto answer = split_decisions_page(db, rule_id, decision, search, sort, limit, offset)) {
    return std::move(*answer);
  }

  std::uint64_t total = 0;
  if (const auto split = search.empty() ? split_count(db, rule_id, decision) : std::nullopt) {
    total = *split;
  } else {
    auto count = db.prepare("SELECT COUNT(*)" + screening::decision_filter(!search.empty(), decision == "all"));
    if (!count || !bind_filter(*count, rule_id, decision, search) || count->step() != Step::Row ||
        !count->read_u64(0, total)) {
      return fail("The screening decisions could not be counted.");
    }
  }

  auto page = db.prepare(std::string(kPageColumns) + screening::decision_filter(!search.empty(), true) +
                         " ORDER BY " + order_clause(sort) + " LIMIT ?4 OFFSET ?5");
  if (!page) return fail("The screening decisions could not be prepared.");
  if (!bind_filter(*page, rule_id, decision, search) || !page->bind_int(4, std::min(limit, kPageCap)) ||
      !page->bind_int(5, offset)) {
    return fail("The screening decisions could not be read.");
  }

  std::string out;
  JsonWriter writer(out);
  writer.begin_object();
  writer.field("total", total);
  writer.key("rows").begin_array();
  // A page past the count holds nothing: without a match to stop at, the
  // page query would read every paper once more to find that out.
  const bool empty = limit == 0 || offset >= total;
  for (; !empty;) {
    const Step step = page->step();
    if (step == Step::Done) break;
    if (step == Step::Error || !write_decision(writer, *page)) {
      return fail("A screening decision is damaged.");
    }
  }
  writer.end_array();
  writer.end_object();
  return out;
}

}  // namespace screening

}  // namespace corvane

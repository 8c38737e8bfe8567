// The stored runs, newest first, and one page of a run's decisions.
#include "families/screening/screening_lists.h"

#include <string>

#include "base/json.h"
#include "base/sqlite.h"
#include "base/text.h"
#include "families/screening/screening_project.h"
#include "store/dataset_summary.h"
#include "store/paged_list.h"
#include "store/project_database.h"

namespace corvane::screening {

namespace {

// A search reads title, journal and authors; the DOI is not searched.
constexpr const char* kSearched[] = {"title", "source_title", "authors_raw"};
// Any other `sort`, compared byte for byte, keeps the order in which the
// papers were stored. The year order is served by the year index.
constexpr store::ListOrder kOrders[] = {
    {"year", store::ScanOrder::NumberThenTitle, "publication_year", true},
    {"title", store::ScanOrder::Title},
    {"journal", store::ScanOrder::TextThenTitle, "source_title"},
    {"citations", store::ScanOrder::NumberThenTitle, "citation_count"},
};
// ?1 the run's id, ?2 the decision filter. A decision whose paper is gone
// drops out of the join. The run's own tally tells how many decisions the
// filter chooses, which are all included or excluded: named so, the bounds
// of the run's rows are found at the ends of the index by run and decision
// instead of by reading all of its entries for the run.
constexpr store::ListJoin kRunDecisions = {
    .table = "paper_screening",
    .alias = "s",
    .column = "paper_id",
    .key = "id",
    .filter = "s.rule_id = ?1 AND (?2 = 'all' OR s.decision = ?2)",
    .stretch = "s.rule_id = ?1 AND s.decision IN ('included', 'excluded')",
    .chosen = "SELECT CASE ?2 WHEN 'included' THEN included_count WHEN 'excluded' THEN excluded_count "
              "ELSE included_count + excluded_count END FROM screening_rules WHERE id = ?1",
};
constexpr store::ListDescription kDecisionList = {
    .table = "papers",
    .alias = "p",
    .title = "title",
    .searched = kSearched,
    .orders = kOrders,
    .columns = "p.title, COALESCE(p.authors_raw, ''), p.publication_year, COALESCE(p.source_title, ''), "
               "COALESCE(p.issn, ''), COALESCE(p.doi, ''), p.citation_count, s.decision, s.reason, "
               "s.qualifying_list, s.qualifying_grade, s.match_method",
    .page_cap = 1000,
    .join = &kRunDecisions,
};

}  // namespace

bool is_decision_filter(std::string_view decision) {
  return decision == "all" || decision == "included" || decision == "excluded";
}

std::string run_decisions() {
  return store::joined_rows(kDecisionList);
}

namespace {

using Step = sql::Statement::Step;

constexpr const char* kRuns =
    "SELECT id, label, rule_json, data_manifest, created_at, included_count, excluded_count "
    "FROM screening_rules ORDER BY created_at DESC";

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
  store::write_citations_field(out, citations);
  out.field("decision", decision);
  out.field("reason", reason);
  out.field("qualifyingList", list);
  out.field("qualifyingGrade", grade);
  out.field("matchMethod", method);
  out.end_object();
  return true;
}

// Any row of the page that cannot be stepped to is damaged.
const char* sentence_for(store::ListStep step) {
  switch (step) {
    case store::ListStep::Count:
      return "The screening decisions could not be counted.";
    case store::ListStep::Prepare:
      return "The screening decisions could not be prepared.";
    case store::ListStep::Bind:
      return "The screening decisions could not be read.";
    case store::ListStep::Start:
    case store::ListStep::Row:
      break;
  }
  return "A screening decision is damaged.";
}

}  // namespace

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
  const store::ListRequest request{
      .values = {rule_id, decision}, .search = text::trim(query), .sort = sort, .limit = limit, .offset = offset};
  auto page = store::page_list(opened->connection, kDecisionList, request, write_decision);
  if (page.failed) return fail(sentence_for(*page.failed));
  return std::move(page.json);
}

}  // namespace corvane::screening

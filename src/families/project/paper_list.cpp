// One page of a project's papers for the Papers sheet: searched over title,
// authors, journal and DOI, in one of three named orders or in saved order,
// with the number of all papers that match.
#include "families/project/paper_list.h"

#include "base/json.h"
#include "base/sqlite.h"
#include "base/text.h"
#include "store/paged_list.h"
#include "store/project_database.h"

namespace corvane::project {

namespace {

// Searched over title, authors, journal and DOI; the ISSN is not searched.
constexpr const char* kSearched[] = {"title", "authors_raw", "source_title", "doi"};
// Any other `sort`, compared byte for byte ("Year" is not "year"), keeps the
// saved order. The year order is served by the year index.
constexpr store::ListOrder kOrders[] = {
    {"citations", store::ScanOrder::NumberThenTitle, "citation_count"},
    {"title", store::ScanOrder::Title},
    {"year", store::ScanOrder::NumberThenTitle, "publication_year", true},
};
constexpr store::ListDescription kPaperList = {
    .table = "papers",
    .alias = "p",
    .title = "title",
    .searched = kSearched,
    .orders = kOrders,
    .columns = "p.title, p.authors_raw, p.publication_year, p.source_title, p.citation_count, p.doi, p.issn",
    .page_cap = 500,
};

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

// Starting the page's statement is reading; only a later row is damaged.
const char* sentence_for(store::ListStep step) {
  switch (step) {
    case store::ListStep::Count:
      return "The project records could not be counted.";
    case store::ListStep::Prepare:
      return "The project records could not be prepared.";
    case store::ListStep::Bind:
    case store::ListStep::Start:
      return "The project records could not be read.";
    case store::ListStep::Row:
      break;
  }
  return "A project record is damaged.";
}

}  // namespace

Result<JsonText> list_papers(const std::string& project_path, const std::string& query,
                          const std::optional<std::string>& sort, std::uint32_t limit, std::uint32_t offset) {
  auto opened = store::open_project_database(project_path, store::Access::ReadOnly);
  if (!opened) {
    return say(opened.failure(), {{FailureKind::NotFound, "Open a valid Corvane project first."},
                                  {FailureKind::Unavailable, "The project could not be opened."}});
  }
  const store::ListRequest request{.search = text::trim(query), .sort = sort, .limit = limit, .offset = offset};
  auto page = store::page_list(opened->connection, kPaperList, request, write_row);
  if (page.failed) return fail(sentence_for(*page.failed));
  return std::move(page.json);
}

}  // namespace corvane::project

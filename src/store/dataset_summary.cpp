/*
 * Writes a dataset summary and its sample papers as JSON, through a writer the caller supplies.
 * write_dataset_summary opens one object, nests the years, issues, papers and journals inside it
 * and closes it again, so the order of the calls is the order of the members. Its counts are
 * written as stored, not worked out from the lists.
 */
#include "store/dataset_summary.h"

#include <string>

namespace corvane::store {

void write_citations_field(JsonWriter& out, std::optional<std::uint32_t> citations) {
  out.key("citations").optional_number(citations);
}

void write_paper_sample(JsonWriter& out, const PaperSample& paper) {
  out.begin_object()
      .field("title", paper.title)
      .field("authors", paper.authors)
      .field("year", paper.year)
      .field("journal", paper.journal);
  write_citations_field(out, paper.citations);
  out.field("doi", paper.doi).field("issn", paper.issn).end_object();
}

void write_dataset_summary(JsonWriter& out, const DatasetSummary& s) {
  std::optional<std::int32_t> year_min, year_max;
  // The map keeps its keys sorted, so 1998, 2004 and 2020 give 1998 and 2020. Without years,
  // begin() and rbegin() must not be dereferenced, and both limits stay absent.
  if (!s.years.empty()) {
    year_min = s.years.begin()->first;
    year_max = s.years.rbegin()->first;
  }
  out.begin_object()
      .field("sourcePath", s.source_path)
      .field("fileName", s.file_name)
      .field("sourceFormat", s.source_format)
      .field("confidence", s.confidence)
      .field("totalRecords", s.total_records)
      .field("readyRecords", s.ready_records)
      .field("mappedFields", s.mapped_fields)
      .field("uniqueJournals", s.unique_journals)
      .field("matchedJournals", s.matched_journals)
      .field("yearMin", year_min)
      .field("yearMax", year_max);
  out.key("years").begin_object();
  // Member names in JSON are texts, so the year 2004 with a count of 12 becomes "2004": 12.
  for (const auto& [year, count] : s.years) out.field(std::to_string(year), count);
  out.end_object();
  out.key("issues").begin_array();
  for (const ImportIssue& issue : s.issues) {
    out.begin_object()
        .field("kind", issue.kind)
        .field("count", issue.count)
        .field("guidance", issue.guidance)
        .end_object();
  }
  out.end_array();
  out.key("papers").begin_array();
  for (const PaperSample& paper : s.papers) write_paper_sample(out, paper);
  out.end_array();
  out.key("journals").begin_array();
  for (const JournalMatch& journal : s.journals) write_journal_match(out, journal);
  out.end_array();
  out.end_object();
}

std::uint64_t count_matched_journals(const std::vector<JournalMatch>& journals) {
  std::uint64_t n = 0;
  for (const JournalMatch& j : journals) {
    // Counting whatever is not unmatched means a new match method is included without a change
    // here.
    if (j.matched_by != MatchedBy::unmatched) ++n;
  }
  return n;
}

}  // namespace corvane::store

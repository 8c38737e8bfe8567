// The summary of an inspected or opened dataset, as the front-end shows it,
// and the small records inside it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "journals/match.h"

namespace corvane::store {

struct ImportIssue {
  std::string kind;
  std::uint64_t count = 0;
  std::string guidance;
};

struct PaperSample {
  std::string title;
  std::string authors;
  std::optional<std::int32_t> year;
  std::string journal;
  std::optional<std::uint32_t> citations;
  std::string doi;
  std::string issn;
};

struct DatasetSummary {
  std::string source_path;
  std::string file_name;
  std::string source_format;
  std::string confidence;
  std::uint64_t total_records = 0;
  std::uint64_t ready_records = 0;
  std::uint64_t mapped_fields = 0;
  std::uint64_t unique_journals = 0;
  std::uint64_t matched_journals = 0;
  std::map<std::int32_t, std::uint64_t> years;  // yearMin/yearMax are its first and last keys
  std::vector<ImportIssue> issues;
  std::vector<PaperSample> papers;
  std::vector<JournalMatch> journals;
};

// Writes the member "citations": the number, or null when absent.
void write_citations_field(JsonWriter& out, std::optional<std::uint32_t> citations);

void write_paper_sample(JsonWriter& out, const PaperSample& paper);
void write_dataset_summary(JsonWriter& out, const DatasetSummary& summary);

// Entries of `journals` whose match method is not "Unmatched".
std::uint64_t count_matched_journals(const std::vector<JournalMatch>& journals);

}  // namespace corvane::store

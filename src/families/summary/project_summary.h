// The descriptive statistics of one project, computed afresh from its saved
// papers on every request and never stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace corvane::summary {

struct TopJournal {
  std::string journal;  // exactly as stored
  std::uint64_t papers = 0;
  std::uint64_t citations = 0;
  std::optional<std::string> abdc;
  std::optional<std::string> abs;
  std::optional<std::string> quartile;
  bool verified = false;  // matched through the ISSN
};

struct TopPaper {
  std::string title;
  std::string authors;
  std::optional<std::int32_t> year;
  std::string journal;
  std::uint32_t citations = 0;
};

struct TopAuthor {
  std::string author;
  std::uint64_t papers = 0;
  std::uint64_t citations = 0;
};

struct ProjectSummary {
  std::uint64_t documents = 0;
  std::optional<std::int32_t> year_min;
  std::optional<std::int32_t> year_max;
  std::uint64_t sources = 0;
  std::uint64_t authors = 0;
  std::uint64_t total_citations = 0;
  double average_citations = 0.0;
  double cited_share = 0.0;
  std::optional<double> annual_growth;
  std::map<std::int32_t, std::uint64_t> documents_per_year;
  std::vector<TopJournal> top_journals;
  std::vector<TopPaper> top_papers;
  std::vector<TopAuthor> top_authors;
  std::vector<std::pair<std::string, std::uint64_t>> abdc_distribution;
};

// Reads every paper of the project's "dataset.db", opened read-only, and
// matches each journal at the current title-matching level. Fails with the
// user's sentence.
Result<ProjectSummary> summarize_project(const std::string& project_folder);

// Compound annual growth in percent between the first and the last year of
// the tally; none with fewer than two years.
std::optional<double> annual_growth(const std::map<std::int32_t, std::uint64_t>& per_year);

void write_project_summary(JsonWriter& out, const ProjectSummary& summary);

}  // namespace corvane::summary

// The stored runs and their decisions read back, and the pieces the
// commands that read decisions share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace corvane::screening {

inline constexpr const char* kDecisionFilterSentence = "The decision filter must be all, included or excluded.";

// "all", "included" or "excluded", byte for byte.
bool is_decision_filter(std::string_view decision);

// The run's decisions joined with their papers, with three values bound:
// ?1 the run's id, ?2 the decision filter, ?3 the search text ("" for none).
// A decision whose paper is gone drops out of the join.
//
// Either side may drive the join; the rows are those of an inner join
// either way. Driven by the papers (`papers_first`), they are read once in
// storage order and each finds its decision through the decisions' primary
// key, so a page in storage order stops after its last row. Driven by the
// run, the decision index narrows the rows first, which makes a count of
// only the included or only the excluded decisions cheaper. Without a
// search text the paper columns are not named at all, so a count needs the
// papers' id index only, not their rows.
std::string decision_filter(bool searching, bool papers_first);

// The project's runs, newest first.
Result<JsonText> list_screening_rules(const std::string& project_path);

// One page of a run's decisions with the number of all that pass the
// filter and the search; at most 1,000 rows.
Result<JsonText> list_screening_decisions(const std::string& project_path, const std::string& rule_id,
                                          const std::string& decision, const std::string& query,
                                          const std::optional<std::string>& sort, std::uint32_t limit,
                                          std::uint32_t offset);

}  // namespace corvane::screening

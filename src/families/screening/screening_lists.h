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

// " FROM ... WHERE ...": the run's decisions that pass the decision filter,
// joined with their papers, the papers first (in their stored order when
// read as they come). ?1 is the run's id, ?2 the decision filter. A
// decision whose paper is gone drops out of the join.
std::string run_decisions();

// The project's runs, newest first.
Result<JsonText> list_screening_rules(const std::string& project_path);

// One page of a run's decisions with the number of all that pass the
// filter and the search; at most 1,000 rows.
Result<JsonText> list_screening_decisions(const std::string& project_path, const std::string& rule_id,
                                          const std::string& decision, const std::string& query,
                                          const std::optional<std::string>& sort, std::uint32_t limit,
                                          std::uint32_t offset);

}  // namespace corvane::screening

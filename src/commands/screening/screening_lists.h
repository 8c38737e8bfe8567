// Pieces shared by the commands that read a run's decisions back.
#pragma once

#include <string_view>

namespace corvane::screening {

inline constexpr const char* kDecisionFilterSentence = "The decision filter must be all, included or excluded.";

// "all", "included" or "excluded", byte for byte.
bool is_decision_filter(std::string_view decision);

// The run's decisions joined with their papers, with three values bound:
// ?1 the run's id, ?2 the decision filter, ?3 the search text ("" for none).
// A decision whose paper is gone drops out of the join.
inline constexpr const char* kDecisionFilter =
    " FROM paper_screening s JOIN papers p ON p.id = s.paper_id"
    " WHERE s.rule_id = ?1 AND (?2 = 'all' OR s.decision = ?2)"
    " AND (?3 = '' OR p.title LIKE '%' || ?3 || '%' OR p.source_title LIKE '%' || ?3 || '%'"
    " OR p.authors_raw LIKE '%' || ?3 || '%')";

}  // namespace corvane::screening

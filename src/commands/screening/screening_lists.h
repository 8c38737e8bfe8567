// Pieces shared by the commands that read a run's decisions back.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace corvane::screening

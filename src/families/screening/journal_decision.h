// How a screening rule decides the papers of one journal: the rule's own
// checks, and the decision for a journal (its title and ISSNs) against the
// quality lists. Nothing here reads or writes a project.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "families/screening/quality_rule.h"
#include "journals/journal_index.h"

namespace corvane::screening {

// The first fault of the rule, in the order the user is told about them;
// Invalid. An ABDC edition must be one of `abdc_editions`, those the lists
// hold grades for.
Status validate_quality_rule(const QualityRule& rule, std::span<const std::string> abdc_editions);

// Whether the rule names a quality list (ABDC, ABS/AJG, Scopus or FT50).
bool has_list_criterion(const QualityRule& rule);

// The labels stored with every decision: the list that qualified the paper
// and how its journal was found there. Saved projects hold these texts, and
// the sheets and exports show them as they are.
inline constexpr const char* kListAbdc = "ABDC";
inline constexpr const char* kListAbs = "ABS";
inline constexpr const char* kListScopus = "Scopus";
inline constexpr const char* kListFt50 = "FT50";
inline constexpr const char* kMatchedByIssn = "ISSN";
inline constexpr const char* kMatchedByTitle = "Title";
inline constexpr const char* kMatchedByNothing = "None";

// How the papers of one journal (title and ISSNs) are decided.
struct JournalDecision {
  bool included = false;
  std::string reason;
  std::optional<std::string> qualifying_list;
  std::optional<std::string> qualifying_grade;
  std::string match_method;  // one of the kMatchedBy labels
};

// Decides one journal, named by its title, ISSN and electronic ISSN (either
// may be empty); `index` is asked for only when a title has to be looked
// up. The rule must have passed validate_quality_rule.
JournalDecision decide_journal(const QualityRule& rule, std::string_view title, std::string_view issn,
                               std::string_view eissn, const std::function<const JournalIndex&()>& index);

}  // namespace corvane::screening

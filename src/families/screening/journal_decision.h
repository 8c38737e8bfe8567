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

// How the papers of one journal (title and ISSNs) are decided.
struct JournalDecision {
  bool included = false;
  std::string reason;
  std::optional<std::string> qualifying_list;
  std::optional<std::string> qualifying_grade;
  std::string match_method;  // "ISSN", "Title" or "None"
};

// Decides one journal, named by its title, ISSN and electronic ISSN (either
// may be empty); `index` is asked for only when a title has to be looked
// up. The rule must have passed validate_quality_rule.
JournalDecision decide_journal(const QualityRule& rule, std::string_view title, std::string_view issn,
                               std::string_view eissn, const std::function<const JournalIndex&()>& index);

}  // namespace corvane::screening

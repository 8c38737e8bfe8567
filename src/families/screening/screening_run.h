// One screening run over a project: the rule checked, every distinct journal
// decided once against the quality lists (journal_decision.h), every paper
// decided and the whole run stored in one transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/sqlite.h"
#include "families/screening/quality_rule.h"
#include "journals/journal_index.h"

namespace corvane::screening {

// The text stored with every run: the versions of the embedded lists and the
// title-matching level.
std::string screening_data_manifest(std::uint8_t level);

struct ScreeningRunResult {
  std::string rule_id;
  std::string label;
  std::uint64_t included = 0;
  std::uint64_t excluded = 0;
  std::uint64_t excluded_missing_journal = 0;
  std::string created_at;
  std::vector<std::pair<std::string, std::uint64_t>> exclusion_reasons;  // at most eight
};

void write_screening_run_result(JsonWriter& out, const ScreeningRunResult& result);

// Steps after validation and opening: the journal pass, then the stored run.
// `index` gives the lookup index of the current title-matching level.
// The rule validated, the project opened for screening, and the run made.
Result<ScreeningRunResult> apply_quality_screening(const std::string& project_path, const std::string& label,
                                                   const QualityRule& rule);

Result<ScreeningRunResult> run_quality_screening(sql::Database& db, const std::string& label,
                                                 const QualityRule& rule,
                                                 const std::function<std::shared_ptr<const JournalIndex>()>& index);

}  // namespace corvane::screening

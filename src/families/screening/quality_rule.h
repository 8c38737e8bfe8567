// The screening rule as the front-end sends it, and its stored text form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace corvane::screening {

struct AbdcCriterion {
  std::string edition;
  std::string min_grade;
};

struct AbsCriterion {
  std::string min_grade;
};

struct ScopusCriterion {
  std::string min_quartile;
};

struct QualityRule {
  std::optional<AbdcCriterion> abdc;
  std::optional<AbsCriterion> abs;
  std::optional<ScopusCriterion> scopus;
  bool ft50 = false;
  std::optional<std::int32_t> year_from;
  std::optional<std::int32_t> year_to;
  std::vector<std::string> document_types;
  std::vector<std::string> languages;
};

// Decoders of the `rule` argument; a failure carries the description that
// the command layer puts into its refusal.
Result<QualityRule> read_quality_rule_value(const Json& value);  // object or array
Result<QualityRule> read_quality_rule(const Json& object);
Result<QualityRule> read_quality_rule_array(const Json& array);
// One criterion from its object form or its array form.
Result<AbdcCriterion> read_abdc_criterion(const Json& value);
Result<AbsCriterion> read_abs_criterion(const Json& value);
Result<ScopusCriterion> read_scopus_criterion(const Json& value);

// The compact stored form (`rule_json`): all eight keys in declaration order.
std::string quality_rule_json(const QualityRule& rule);

}  // namespace corvane::screening

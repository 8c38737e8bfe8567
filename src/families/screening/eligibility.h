// The paper's own tests of a screening rule: the publication window, the
// accepted document types and the accepted languages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "families/screening/quality_rule.h"

namespace corvane::screening {

// The rule's paper tests with the listed items lower-cased once, so that a
// run over many papers does not fold the same items again for every paper.
class EligibilityTest {
 public:
  explicit EligibilityTest(const QualityRule& rule);

  // Nothing when the paper passes, else the reason of the first failed test.
  std::optional<std::string> check(std::optional<std::int32_t> year, std::string_view document_type,
                                   std::string_view language) const;

 private:
  std::optional<std::int32_t> year_from_;
  std::optional<std::int32_t> year_to_;
  std::vector<std::string> document_types_;  // lower-cased, untrimmed
  std::vector<std::string> languages_;       // lower-cased, untrimmed
};

std::optional<std::string> check_eligibility(const QualityRule& rule, std::optional<std::int32_t> year,
                                             std::string_view document_type, std::string_view language);

// The full Unicode lower-case mapping of the root locale (context-dependent
// mappings such as the final sigma included); ASCII text takes a short path.
std::string unicode_lower(std::string_view text);

}  // namespace corvane::screening

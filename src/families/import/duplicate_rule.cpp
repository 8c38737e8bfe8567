#include "families/import/duplicate_rule.h"

#include <array>

#include "base/text.h"
#include "journals/title_level.h"
#include "journals/title_normalize.h"

namespace corvane::import {

std::string normalize_doi(std::string_view doi) {
  std::string lowered = text::to_ascii_lower(text::trim(doi));
  static constexpr std::array<std::string_view, 5> kPrefixes = {
      "https://doi.org/", "http://doi.org/", "https://dx.doi.org/", "http://dx.doi.org/", "doi:"};
  for (std::string_view prefix : kPrefixes) {
    if (text::starts_with(lowered, prefix)) {
      return std::string(text::trim(std::string_view(lowered).substr(prefix.size())));
    }
  }
  return lowered;
}

std::optional<std::string_view> check_duplicate(DuplicateKeySet& keys, std::string_view title,
                                                std::string_view doi, std::optional<std::int32_t> year) {
  std::string key;
  std::string_view reason;
  std::string normalized_doi = normalize_doi(doi);
  if (!normalized_doi.empty()) {
    key.reserve(4 + normalized_doi.size());
    key.append("doi:").append(normalized_doi);
    reason = kSameDoi;
  } else {
    key.append("title:")
        .append(normalize_title(title, title_matching_level()))
        .append(":")
        .append(std::to_string(year.value_or(0)));
    reason = kSameTitleAndYear;
  }
  if (keys.insert(key, {})) return std::nullopt;
  return reason;
}

}  // namespace corvane::import

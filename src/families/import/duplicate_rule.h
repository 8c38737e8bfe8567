// The duplicate rule shared by the inspection, the import commit and the
// duplicate ledger: a record repeats an earlier one when its normalised DOI
// is the same, or, without a DOI, when its title key and year are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/text_table.h"

namespace corvane::import {

inline constexpr const char* kSameDoi = "Same DOI";
inline constexpr const char* kSameTitleAndYear = "Same title and year";

// Trimmed, ASCII letters lower-cased, at most one leading resolver address
// or "doi:" prefix removed, then trimmed again. May be empty.
std::string normalize_doi(std::string_view doi);

// The keys seen so far in one inspection or commit; never stored.
using DuplicateKeySet = TextTable<std::monostate>;

// The reason when the record repeats a key already in the set; otherwise
// its key is added and there is no reason. Title keys use the process-wide
// title-matching level, read at each call.
std::optional<std::string_view> check_duplicate(DuplicateKeySet& keys, std::string_view title,
                                                std::string_view doi, std::optional<std::int32_t> year);

}  // namespace corvane::import

// The duplicate ledger: skipped duplicates listed beside the record kept in
// their place, and restored one by one.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace corvane::import {

// Every duplicate not yet restored, with the record kept in its place.
Result<JsonText> list_import_duplicates(const std::string& project_path);

// Puts the duplicate back among the papers; answers how many remain.
Result<JsonText> restore_duplicate(const std::string& project_path, const std::string& file_name,
                                   std::uint64_t source_row);

}  // namespace corvane::import

// The decisions of one stored run written to a new CSV file, after five
// comment records that say which run, rule and data they come from.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace corvane::screening {

// Answers the number of decisions written.
Result<JsonText> export_screening_csv(const std::string& project_path, const std::string& rule_id,
                                      const std::string& decision, const std::string& destination_path);

}  // namespace corvane::screening

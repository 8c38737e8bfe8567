// One page of a project's papers for the Papers sheet: searched over title,
// authors, journal and DOI, in one of three named orders or in saved order,
// with the number of all papers that match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace corvane::project {

// {"total": the number of matches, "rows": the page}; at most 500 rows.
Result<JsonText> list_papers(const std::string& project_path, const std::string& query,
                             const std::optional<std::string>& sort, std::uint32_t limit, std::uint32_t offset);

}  // namespace corvane::project

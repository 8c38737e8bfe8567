// The project's PRISMA figures: one JSON text typed on the PRISMA sheet,
// stored and returned whole. The back-end never reads inside it.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace corvane::screening {

// The saved text as a JSON string, or "" when none can be read.
Result<JsonText> load_prisma_report(const std::string& project_path);
Result<JsonText> save_prisma_report(const std::string& project_path, const std::string& report_json);

}  // namespace corvane::screening

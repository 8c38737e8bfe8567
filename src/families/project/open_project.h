// Opening a saved project: its identity from metadata.json and a summary of
// the saved records, with every journal matched anew at the current level.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace corvane::project {

// The answer of open_project: {"dataset": the summary, "project": the info}.
Result<JsonText> open_project(const std::string& project_path);

}  // namespace corvane::project

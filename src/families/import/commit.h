// The import commit: source files become a new project folder.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "import/column_mapping.h"
#include "store/project_info.h"

namespace corvane::import {

// Reads every source file with the mapping and saves their records as a new
// project at `destination`: built under a staging name and moved into place
// only when complete, so that a failure, or a process killed at any point,
// leaves nothing at the destination.
Result<store::ProjectInfo> commit_import(const std::vector<std::string>& sources, const std::string& destination,
                                  const ColumnMapping& mapping);

}  // namespace corvane::import

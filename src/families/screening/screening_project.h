// The project as every screening and PRISMA command opens it: read-write,
// brought to the current schema.
#pragma once

#include <string>

#include "base/result.h"
#include "store/project_database.h"

namespace corvane::screening {

Result<store::ProjectDatabase> open_for_screening(const std::string& project_path);

}  // namespace corvane::screening

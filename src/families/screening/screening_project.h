// The project as every screening and PRISMA command opens it, brought to
// the current schema: ReadWrite for the commands that save, ReadCurrent for
// those that only read (they work on a read-only project too).
#pragma once

#include <string>

#include "base/result.h"
#include "store/project_database.h"

namespace corvane::screening {

Result<store::ProjectDatabase> open_for_screening(const std::string& project_path, store::Access access);

}  // namespace corvane::screening

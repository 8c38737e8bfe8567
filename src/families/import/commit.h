// The import commit: source files become a new project folder.
#pragma once

#include "base/result.h"
#include "store/project_folder.h"
#include "store/project_info.h"

namespace corvane {

// Fills the staging folder (database, metadata.json, settings.json) and
// gives it the destination's name as its last step.
Result<ProjectInfo> save_import_project(const project::SaveProjectRequest& request);

// The source files read with the mapping and saved as a new project at
// `project_path`.
Result<ProjectInfo> commit_import(const std::vector<std::string>& source_paths, const std::string& project_path,
                                  const ColumnMapping& mapping);

}  // namespace corvane

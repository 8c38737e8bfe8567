// The dataset export of the Export sheet and the plain project export: every
// paper of a project as one CSV record, in saved order, streamed row by row
// from the database into the export file.
#pragma once

#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace corvane::project {

// Each answers {"destinationPath", "recordCount"}.
Result<JsonText> export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                    bool include_rankings, bool include_original,
                                    const std::optional<std::string>& screening_rule_id);
Result<JsonText> export_project_csv(const std::string& project_path, const std::string& destination_path);

}  // namespace corvane::project

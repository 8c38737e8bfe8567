// The bodies of the 26 commands, each taking its decoded arguments in table
// order. They live with their families under src/commands and src/app.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command.h"
#include "commands/screening/quality_rule.h"
#include "import/column_mapping.h"

namespace corvane::commands {

// Project folders and recent projects.
CommandResult open_project(const std::string& project_path);
// Takes the handle because the application data folder is reached through it. The handle may name
// no folder, and a body can answer that with a Failure, which converts to a CommandResult.
CommandResult list_recent_projects(AppHandle& app);
CommandResult register_recent_project(AppHandle& app, const std::string& project_path);
CommandResult forget_recent_project(AppHandle& app, const std::string& project_path);

// Import and duplicates.
CommandResult inspect_import(const std::string& path);
// One mapping serves all the paths; there is none per file.
CommandResult inspect_import_many(const std::vector<std::string>& paths, const ColumnMapping& mapping);
CommandResult inspect_headers(const std::vector<std::string>& paths);
// Source first, project second. Both are plain strings, so swapped arguments would still compile.
CommandResult commit_import(const std::string& source_path, const std::string& project_path);
CommandResult commit_import_many(const std::vector<std::string>& source_paths,
                                 const std::string& project_path, const ColumnMapping& mapping);
CommandResult list_import_duplicates(const std::string& project_path);
// Row numbers are counted within one source, so the file name is needed along with the row to tell
// records apart.
CommandResult restore_duplicate(const std::string& project_path, const std::string& file_name,
                                std::uint64_t source_row);

// Files, status and title matching.
CommandResult write_text_file(const std::string& path, const std::string& contents);
// Takes bytes rather than text, so the contents need not be valid UTF-8.
CommandResult write_binary_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
CommandResult get_system_status();
CommandResult get_title_matching();
// The same small integer type as the level that title normalisation and the journal index take.
CommandResult set_title_matching(std::uint8_t level);

// Screening, reporting and export.
CommandResult list_papers(const std::string& project_path, const std::string& query,
                          const std::optional<std::string>& sort, std::uint32_t limit,
                          std::uint32_t offset);
CommandResult project_summary(const std::string& project_path);
// An absent rule id is distinct from an empty one. The two flags are neighbouring bools, so their
// order matters at the call.
CommandResult export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                 bool include_rankings, bool include_original,
                                 const std::optional<std::string>& screening_rule_id);
// Here the project comes first and the file to write second.
CommandResult export_project_csv(const std::string& project_path, const std::string& destination_path);
CommandResult load_prisma_report(const std::string& project_path);
// The report arrives as JSON text, not as a decoded structure, so parsing it is left to the body.
CommandResult save_prisma_report(const std::string& project_path, const std::string& report_json);
CommandResult apply_quality_screening(const std::string& project_path, const std::string& label,
                                      const QualityRule& rule);
CommandResult list_screening_rules(const std::string& project_path);
// Query, sort, limit and offset follow the same order and types as in list_papers.
CommandResult list_screening_decisions(const std::string& project_path, const std::string& rule_id,
                                       const std::string& decision, const std::string& query,
                                       const std::optional<std::string>& sort, std::uint32_t limit,
                                       std::uint32_t offset);
// Has no query, sort or paging parameters, so a caller cannot pass on a narrowed list view.
CommandResult export_screening_csv(const std::string& project_path, const std::string& rule_id,
                                   const std::string& decision, const std::string& destination_path);

}  // namespace corvane::commands

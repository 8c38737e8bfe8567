// A project folder ("<name>.corvane"): its layout, its birth under a staging
// name, and the two small files that describe it.
//
//   dataset.db      the project database
//   metadata.json   ProjectMetadata, written once at creation
//   settings.json   fixed content
//   cache/ exports/ logs/   empty folders, part of the format
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "import/column_mapping.h"
#include "store/project_info.h"

namespace corvane::project {

inline constexpr const char* kProjectExtension = "corvane";
inline constexpr const char* kMetadataFileName = "metadata.json";
inline constexpr const char* kSettingsFileName = "settings.json";
inline constexpr const char* kDedupRule = "same non-empty DOI, else same normalized title + year; first kept";
inline constexpr const char* kSettingsContent = "{\n  \"version\": 1\n}\n";

struct ProjectSource {
  std::uint64_t duplicates_skipped = 0;
  std::string file_name;
  std::string format;
  std::uint64_t record_count = 0;
  std::uint64_t records_skipped = 0;
  std::string sha256;
};

struct ProjectMetadata {
  std::string created_at;
  std::string dedup_rule = kDedupRule;
  std::string name;
  std::string project_id;
  std::uint32_t schema_version = 0;
  std::vector<ProjectSource> sources;
  std::string updated_at;
};

// The exact text of metadata.json: members in ascending key order, two-space
// indentation, no line break after the closing brace.
std::string metadata_json(const ProjectMetadata& metadata);
// Writes metadata.json inside `folder` (created or replaced).
Status write_project_metadata(const std::string& folder, const ProjectMetadata& metadata);
// Writes settings.json inside `folder` (created or replaced).
Status write_project_settings(const std::string& folder);
// Create the sub-folder with any missing folders above it; an existing
// folder is no failure.
Status create_exports_folder(const std::string& folder);
Status create_logs_folder(const std::string& folder);

// The folder a new project is built in before it takes the destination's
// name: "<destination>.creating-<project id>".
std::string staging_folder_for(const std::string& destination, const std::string& project_id);

inline constexpr const char* kActivationSentence =
    "The project could not be activated at the chosen location.";

// Gives a filled staging folder the destination's name. Never replaces
// anything: when something appeared at the destination since it was
// checked, the move fails and the staging folder stays for its creator to
// remove. The last step of filling a new project.
Status activate_staging_folder(const std::string& staging_folder, const std::string& destination);

// What create_project hands to the step that fills the staging folder.
struct SaveProjectRequest {
  std::string project_id;
  std::string staging_folder;
  std::vector<std::string> sources;
  ColumnMapping mapping;
  std::string destination;
};

// Fills the staging folder (database, metadata.json, settings.json) and
// activates it as its last step; answers the ProjectInfo or one sentence.
using SaveProject = std::function<Result<ProjectInfo>(const SaveProjectRequest&)>;

// Checks the destination, builds the staging folder with its empty
// sub-folders and lets `save` fill it. On any failure after the staging
// folder was made, the staging folder is removed again.
Result<ProjectInfo> create_project(const std::vector<std::string>& sources, const std::string& destination,
                                   const ColumnMapping& mapping, const SaveProject& save);

}  // namespace corvane::project

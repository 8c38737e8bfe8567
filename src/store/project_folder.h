// A project folder ("<name>.corvane"): its layout, its birth under a staging
// name, and the two small files that describe it.
//
//   dataset.db      the project database
//   metadata.json   ProjectMetadata, written once at creation
//   settings.json   fixed content
//   cache/ exports/ logs/   empty folders, part of the format
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_lock.h"
#include "base/result.h"

namespace corvane::store {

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

// What metadata.json says of a project: its identifier, and its name (the
// default name when it names none). Fails, with the user's sentence, as
// Unavailable when the file cannot be read, as Damaged when it is not JSON,
// and as NotFound when it holds no identifier.
struct ProjectIdentity {
  std::string project_id;
  std::string name;
};
Result<ProjectIdentity> read_project_identity(const std::string& folder);

// A new project folder, built under a staging name beside its destination,
// "<destination>.creating-<project id>", and given the destination's name
// only when it is complete: the destination is never touched before, and
// never replaced. Until it is activated the staging folder is the staged
// project's own, and the object holds the folder's lock (base/file_lock.h)
// so that other processes know it is in use; abandoning it, or destroying
// it unactivated, removes it again (the folders above it that begin() made
// stay).
//
// A process killed while staging leaves its staging folder behind, unlocked
// now that its holder is gone: begin() removes such folders beside the
// destination. Only a folder of this user's whose name is "<anything>.corvane
// .creating-" followed by a version-4 UUID, and whose lock it could take, is
// removed; nothing else there is touched.
//
//   auto staged = StagedProject::begin(destination);
//   if (!staged) return staged.failure();
//   ... fill staged->folder() ...
//   if (auto moved = staged->activate(); !moved) return moved.failure();
class StagedProject {
 public:
  // Checks the destination, then makes the staging folder (and any missing
  // folders above it) with its empty cache/, exports/ and logs/. Fails as
  // Exists when something is at the destination, as Invalid when its
  // extension is not .corvane, and as NoSpace, ReadOnly or IoError when a
  // folder cannot be made.
  static Result<StagedProject> begin(const std::string& destination);

  StagedProject(StagedProject&& other) noexcept;
  StagedProject& operator=(StagedProject&&) = delete;
  StagedProject(const StagedProject&) = delete;
  ~StagedProject();

  const std::string& project_id() const { return project_id_; }
  const std::string& folder() const { return folder_; }
  const std::string& destination() const { return destination_; }

  // Flushes what the staging folder holds to the disk, then gives it the
  // destination's name, never replacing anything, and flushes that name:
  // when something appeared there since begin(), the move fails (as
  // Exists, with kActivationSentence) and the staging folder is removed.
  Status activate();
  // Removes the staging folder, unless it was activated.
  void abandon();

 private:
  StagedProject(std::string project_id, std::string folder, std::string destination, files::FileLock lock)
      : project_id_(std::move(project_id)), folder_(std::move(folder)), destination_(std::move(destination)),
        lock_(std::move(lock)) {}

  std::string project_id_;
  std::string folder_;  // empty once activated or abandoned
  std::string destination_;
  files::FileLock lock_;  // the staging folder's, while it is staged
};

// Whether `name` (one path component) is the name of a staging folder.
bool is_staging_folder_name(std::string_view name);

// Removes, with the rules of StagedProject::begin(), the staging folders in
// the folder that holds `project` that nobody holds any more: what a process
// killed while making a project there left. Best effort.
void remove_dead_staging_folders_beside(const std::string& project);

inline constexpr const char* kActivationSentence =
    "The project could not be activated at the chosen location.";

}  // namespace corvane::store

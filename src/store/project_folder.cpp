#include "store/project_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/uuid.h"
#include "store/project_info.h"

namespace corvane::store {

std::string metadata_json(const ProjectMetadata& metadata) {
  std::string out;
  JsonWriter writer(out, /*pretty=*/true);
  writer.begin_object()
      .field("createdAt", metadata.created_at)
      .field("dedupRule", metadata.dedup_rule)
      .field("name", metadata.name)
      .field("projectId", metadata.project_id)
      .field("schemaVersion", metadata.schema_version)
      .key("sources")
      .begin_array();
  for (const ProjectSource& source : metadata.sources) {
    writer.begin_object()
        .field("duplicatesSkipped", source.duplicates_skipped)
        .field("fileName", source.file_name)
        .field("format", source.format)
        .field("recordCount", source.record_count)
        .field("recordsSkipped", source.records_skipped)
        .field("sha256", source.sha256)
        .end_object();
  }
  writer.end_array().field("updatedAt", metadata.updated_at).end_object();
  return out;
}

Status write_project_metadata(const std::string& folder, const ProjectMetadata& metadata) {
  return files::write_file(paths::join(folder, kMetadataFileName), metadata_json(metadata));
}

Status write_project_settings(const std::string& folder) {
  return files::write_file(paths::join(folder, kSettingsFileName), kSettingsContent);
}

Result<ProjectIdentity> read_project_identity(const std::string& folder) {
  auto bytes = files::read_file(paths::join(folder, kMetadataFileName));
  if (!bytes) return fail(FailureKind::Unavailable, "The project metadata could not be read.");
  auto parsed = parse_json(*bytes);
  if (!parsed) return fail(FailureKind::Damaged, "The project metadata is damaged.");
  const Json& meta = *parsed;
  if (!meta.is_object() || !meta.contains("projectId") || !meta["projectId"].is_string()) {
    return fail(FailureKind::NotFound, "The project identifier is missing.");
  }
  ProjectIdentity identity{meta["projectId"].get<std::string>(), kDefaultProjectName};
  if (auto it = meta.find("name"); it != meta.end() && it->is_string()) identity.name = it->get<std::string>();
  return identity;
}

namespace {

constexpr const char* kStagingMarker = ".creating-";

}  // namespace

bool is_staging_folder_name(std::string_view name) {
  constexpr std::size_t kUuidSize = 36;
  const std::string suffix = std::string(".") + kProjectExtension + kStagingMarker;
  if (name.size() < suffix.size() + kUuidSize) return false;
  const std::string_view before_uuid = name.substr(0, name.size() - kUuidSize);
  return before_uuid.ends_with(suffix) && is_uuid_v4(name.substr(before_uuid.size()));
}

namespace {

// The empty folders every project holds, part of the format.
constexpr const char* kSubFolders[] = {"cache", "exports", "logs"};

// "<destination>.creating-<project id>": the destination's extension
// replaced, so the staging name never ends in .corvane.
std::string staging_folder_for(const std::string& destination, const std::string& project_id) {
  return paths::with_extension(destination, std::string(kProjectExtension) + kStagingMarker + project_id);
}

// Removes the staging folders in `folder` that no process holds, but `own`:
// their makers were killed. Each is removed while its lock is ours, so that a
// maker that has just made its folder and not yet locked it finds its lock
// taken or its folder gone, and starts again under a new name. Best effort:
// what cannot be removed now is tried again later.
void remove_dead_staging_folders_in(std::optional<std::string_view> folder, const std::string& own) {
  const std::string listed = folder && !folder->empty() ? std::string(*folder) : std::string(".");
  std::error_code ec;
  for (std::filesystem::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_staging_folder_name(name)) continue;
    const std::string path = paths::join(folder ? std::string(*folder) : std::string(), name);
    if (path == own) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const files::FileLock lock = files::FileLock::try_folder(path);
    if (lock.held() && lock.still_at(path)) files::remove_all(path);
  }
}

// A folder that cannot be made: the disk being full or read-only is told
// apart, anything else is an I/O error, so that it is never taken for the
// destination's own refusals (Exists, Invalid).
Failure folder_failure(const Failure& failure) {
  const bool told = failure.kind == FailureKind::NoSpace || failure.kind == FailureKind::ReadOnly;
  return fail(told ? failure.kind : FailureKind::IoError, failure.detail);
}

}  // namespace

Result<StagedProject> StagedProject::begin(const std::string& destination) {
  if (files::exists(destination)) return fail(FailureKind::Exists, "something is at the destination");
  const auto extension = paths::extension(destination);
  if (!extension || !text::is_valid_utf8(*extension) || *extension != kProjectExtension) {
    return fail(FailureKind::Invalid, "the destination does not end in .corvane");
  }
  if (auto parent = paths::parent(destination); parent && !parent->empty()) {
    if (auto made = files::create_directories(std::string(*parent)); !made) return folder_failure(made.failure());
  }
  // The staging folder itself must be new, so that what abandoning removes
  // is only ever this project's own folder. It is locked as soon as it is
  // made; one that another process took for a dead one in between (its lock
  // taken, or the folder gone) is left to that process, and a new one is
  // made under another name.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string project_id = new_uuid_v4();
    std::string folder = staging_folder_for(destination, project_id);
    if (auto made = files::create_new_directory(folder); !made) return folder_failure(made.failure());
    files::FileLock lock = files::FileLock::try_folder(folder);
    const bool ours = lock.state() == files::LockState::Unsupported || (lock.held() && lock.still_at(folder));
    if (!ours) continue;
    StagedProject staged(std::move(project_id), std::move(folder), destination, std::move(lock));
    for (const char* sub : kSubFolders) {
      if (auto made = files::create_directories(paths::join(staged.folder_, sub)); !made) {
        return folder_failure(made.failure());
      }
    }
    remove_dead_staging_folders_in(paths::parent(staged.folder_), staged.folder_);
    return staged;
  }
  return fail(FailureKind::IoError, "the staging folder was taken by others each time");
}

void remove_dead_staging_folders_beside(const std::string& project) {
  remove_dead_staging_folders_in(paths::parent(project), project);
}

StagedProject::StagedProject(StagedProject&& other) noexcept
    : project_id_(std::move(other.project_id_)), folder_(std::move(other.folder_)),
      destination_(std::move(other.destination_)), lock_(std::move(other.lock_)) {
  other.folder_.clear();
}

StagedProject::~StagedProject() { abandon(); }

Status StagedProject::activate() {
  // Everything inside reaches the disk before the folder takes its name,
  // and the name after it: after a power cut the project is complete or not
  // there, never there with an empty metadata.json.
  if (auto synced = files::sync_contents(folder_); !synced) {
    abandon();
    return fail(synced.kind(), kActivationSentence);
  }
  if (auto moved = files::rename_no_replace(folder_, destination_); !moved) {
    abandon();
    return fail(moved.kind(), kActivationSentence);
  }
  folder_.clear();
  lock_.release();
  (void)files::sync_parent_folder(destination_);
  return {};
}

void StagedProject::abandon() {
  if (folder_.empty()) return;
  // Removed while still locked, so that nobody takes it for a dead one.
  files::remove_all(folder_);
  folder_.clear();
  lock_.release();
}

}  // namespace corvane::store

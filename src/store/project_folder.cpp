#include "store/project_folder.h"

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
  if (!bytes) return fail(Kind::Unavailable, "The project metadata could not be read.");
  auto parsed = parse_json(*bytes);
  if (!parsed) return fail(Kind::Damaged, "The project metadata is damaged.");
  const Json& meta = *parsed;
  if (!meta.is_object() || !meta.contains("projectId") || !meta["projectId"].is_string()) {
    return fail(Kind::NotFound, "The project identifier is missing.");
  }
  ProjectIdentity identity{meta["projectId"].get<std::string>(), kDefaultProjectName};
  if (auto it = meta.find("name"); it != meta.end() && it->is_string()) identity.name = it->get<std::string>();
  return identity;
}

namespace {

// The empty folders every project holds, part of the format.
constexpr const char* kSubFolders[] = {"cache", "exports", "logs"};

// "<destination>.creating-<project id>": the destination's extension
// replaced, so the staging name never ends in .corvane.
std::string staging_folder_for(const std::string& destination, const std::string& project_id) {
  return paths::with_extension(destination, std::string(kProjectExtension) + ".creating-" + project_id);
}

// A folder that cannot be made: the disk being full or read-only is told
// apart, anything else is an I/O error, so that it is never taken for the
// destination's own refusals (Exists, Invalid).
Failure folder_failure(const Failure& failure) {
  const bool told = failure.kind == Kind::NoSpace || failure.kind == Kind::ReadOnly;
  return fail(told ? failure.kind : Kind::IoError, failure.detail);
}

}  // namespace

Result<StagedProject> StagedProject::begin(const std::string& destination) {
  if (files::exists(destination)) return fail(Kind::Exists, "something is at the destination");
  const auto extension = paths::extension(destination);
  if (!extension || !text::is_valid_utf8(*extension) || *extension != kProjectExtension) {
    return fail(Kind::Invalid, "the destination does not end in .corvane");
  }
  std::string project_id = new_uuid_v4();
  std::string folder = staging_folder_for(destination, project_id);
  if (auto parent = paths::parent(folder); parent && !parent->empty()) {
    if (auto made = files::create_directories(std::string(*parent)); !made) return folder_failure(made.failure());
  }
  // The staging folder itself must be new, so that what abandoning removes
  // is only ever this project's own folder.
  if (auto made = files::create_new_directory(folder); !made) return folder_failure(made.failure());
  StagedProject staged(std::move(project_id), std::move(folder), destination);
  for (const char* sub : kSubFolders) {
    if (auto made = files::create_directories(paths::join(staged.folder_, sub)); !made) {
      return folder_failure(made.failure());
    }
  }
  return staged;
}

StagedProject::StagedProject(StagedProject&& other) noexcept
    : project_id_(std::move(other.project_id_)), folder_(std::move(other.folder_)),
      destination_(std::move(other.destination_)) {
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
  const auto parent = paths::parent(destination_);
  (void)files::sync_folder(parent ? std::string(*parent) : std::string());
  return {};
}

void StagedProject::abandon() {
  if (folder_.empty()) return;
  files::remove_all(folder_);
  folder_.clear();
}

}  // namespace corvane::store

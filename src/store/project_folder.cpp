#include "store/project_folder.h"

#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/uuid.h"

namespace corvane::project {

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

Status create_exports_folder(const std::string& folder) {
  return files::create_directories(paths::join(folder, "exports"));
}

Status create_logs_folder(const std::string& folder) {
  return files::create_directories(paths::join(folder, "logs"));
}

std::string staging_folder_for(const std::string& destination, const std::string& project_id) {
  return paths::with_extension(destination, std::string(kProjectExtension) + ".creating-" + project_id);
}

Status activate_staging_folder(const std::string& staging_folder, const std::string& destination) {
  if (!files::rename_no_replace(staging_folder, destination)) return fail(kActivationSentence);
  return {};
}

namespace {

constexpr const char* kFolderSentence = "The project folder could not be created at that location.";

// The staging folder itself is made on its own and must be new, so that
// what a failure removes is only ever this creation's own folder.
Status build_staging_folder(const std::string& staging) {
  if (auto parent = paths::parent(staging); parent && !parent->empty()) {
    if (!files::create_directories(std::string(*parent))) return fail(kFolderSentence);
  }
  if (!files::create_new_directory(staging)) return fail(kFolderSentence);
  if (!files::create_directories(paths::join(staging, "cache")) || !create_exports_folder(staging) ||
      !create_logs_folder(staging)) {
    files::remove_all(staging);
    return fail(kFolderSentence);
  }
  return {};
}

}  // namespace

Result<ProjectInfo> create_project(const std::vector<std::string>& sources, const std::string& destination,
                                   const ColumnMapping& mapping, const SaveProject& save) {
  if (sources.empty()) return fail("Choose at least one source file to import.");
  if (files::exists(destination)) {
    return fail("A project already exists at that location. Choose a new project name.");
  }
  const auto extension = paths::extension(destination);
  if (!extension || !text::is_valid_utf8(*extension) || *extension != kProjectExtension) {
    return fail("Corvane projects must use the .corvane extension.");
  }

  SaveProjectRequest request{new_uuid_v4(), "", sources, mapping, destination};
  request.staging_folder = staging_folder_for(destination, request.project_id);
  if (auto built = build_staging_folder(request.staging_folder); !built) return built.failure();

  auto saved = save(request);
  if (!saved) {
    // Once activated the folder is the destination; a failing filler has
    // not activated it, so this removes only the staging name.
    files::remove_all(request.staging_folder);
    return saved.failure();
  }
  return saved;
}

}  // namespace corvane::project

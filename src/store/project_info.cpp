/*
 * Serialises a project's identity and import totals as one JSON object, and derives a project's
 * name from its destination path.
 */
#include "store/project_info.h"

#include "base/paths.h"
#include "base/text.h"

namespace corvane::store {

void write_project_info(JsonWriter& writer, const ProjectInfo& info) {
  // These calls set the key order, which is not alphabetical as in metadata_json, so moving one
  // changes the text.
  writer.begin_object()
      .field("projectId", info.project_id)
      .field("projectPath", info.project_path)
      .field("projectName", info.project_name)
      .field("recordCount", info.record_count)
      .field("schemaVersion", info.schema_version)
      .field("sourceSha256", info.source_sha256)
      .field("duplicatesSkipped", info.duplicates_skipped)
      .field("recordsSkipped", info.records_skipped)
      .end_object();
}

std::string project_info_json(const ProjectInfo& info) {
  std::string out;
  JsonWriter writer(out);
  write_project_info(writer, info);
  return out;
}

std::string project_name_from_destination(std::string_view destination) {
  const auto stem = paths::file_stem(destination);
  // "/data/Trial.corvane" gives "Trial"; a stem with broken UTF-8 is replaced whole, not repaired.
  if (!stem || !text::is_valid_utf8(*stem)) return kDefaultProjectName;
  return std::string(*stem);
}

}  // namespace corvane::store

// The identity and import totals of a project, as the import commit answers
// them and as opening a project reads them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace corvane::store {

inline constexpr const char* kDefaultProjectName = "Corvane Project";

struct ProjectInfo {
  std::string project_id;
  std::string project_path;
  std::string project_name;
  std::uint64_t record_count = 0;
  std::uint32_t schema_version = 0;
  std::string source_sha256;
  std::uint64_t duplicates_skipped = 0;
  std::uint64_t records_skipped = 0;
};

// Writes the record as one JSON object, keys in their fixed order.
void write_project_info(JsonWriter& writer, const ProjectInfo& info);
std::string project_info_json(const ProjectInfo& info);

// The name a new project takes from its destination: the file stem of the
// last component, or the default name when there is none or it is not
// valid UTF-8.
std::string project_name_from_destination(std::string_view destination);

}  // namespace corvane::store

// Import inspection: every chosen file read, counted, de-duplicated and its
// journals matched, before anything is saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "import/column_mapping.h"
#include "store/dataset_summary.h"

namespace corvane::import {

struct SourceFileSummary {
  std::string file_name;
  std::string source_format;
  std::uint64_t total_records = 0;
  std::uint64_t kept_records = 0;
  std::uint64_t duplicate_records = 0;
};

struct DuplicateSample {
  std::string file_name;
  std::string title;
  std::optional<std::int32_t> year;
  std::string journal;
  std::string doi;
  std::string matched_on;
};

struct ImportInspection {
  store::DatasetSummary combined;
  std::vector<SourceFileSummary> files;
  std::uint64_t duplicate_records = 0;
  std::vector<DuplicateSample> duplicate_samples;
};

inline constexpr std::size_t kPaperSampleLimit = 100;
inline constexpr std::size_t kDuplicateSampleLimit = 50;

// The common core of inspect_import and inspect_import_many.
Result<ImportInspection> inspect_sources(const std::vector<std::string>& paths, const ColumnMapping& mapping);

void write_import_inspection(JsonWriter& out, const ImportInspection& inspection);

}  // namespace corvane::import

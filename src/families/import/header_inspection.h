// Header inspection: the header row and first data row of each chosen file,
// with the columns the header aliases would choose, for the column-matching
// dialog of the import studio.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/result.h"
#include "import/delimited_reader.h"

namespace corvane::import {

// The seven proposed fields, in the order of the `detected` object.
inline constexpr std::array<const char*, 7> kDetectedKeys = {"title", "authors", "year", "journal",
                                                            "citations", "doi", "issn"};

struct HeaderInspection {
  std::string file_name;
  std::string source_format;
  std::vector<std::string> headers;
  std::vector<std::string> sample;
  std::array<std::string, 7> detected;
  bool recognized = false;
};

// For title, authors, year, source title, citations, DOI and ISSN: the
// header cell at the field's column, exactly as read, or the empty text.
std::array<std::string, 7> propose_mapping(HeaderRecord header, const FieldColumns& columns);

// One entry per path, in order; the first failure ends it with its message.
Result<std::vector<HeaderInspection>> inspect_header_rows(const std::vector<std::string>& paths);

// The entries as the command answers them: a JSON array of objects.
std::string header_inspections_json(const std::vector<HeaderInspection>& entries);

}  // namespace corvane::import

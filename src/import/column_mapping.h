// The user's choice of source column for each of the nine core fields.
#pragma once

#include <array>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace corvane {

struct ColumnMapping {
  // In core-field order: title, authors, year, source title, citations,
  // DOI, ISSN, document type, language. Empty means "not chosen".
  std::array<std::string, 9> fields;

  // In force as soon as one text is not empty (tested without trimming).
  bool in_force() const {
    for (const auto& f : fields) {
      if (!f.empty()) return true;
    }
    return false;
  }
};

// The JSON keys of the nine fields, in order.
inline constexpr std::array<const char*, 9> kColumnMappingKeys = {
    "title", "authors", "year", "journal", "citations", "doi", "issn", "documentType", "language"};

// Decodes the `mapping` argument (object or array form); null is handled by
// the caller. The failure is the description the refusal carries.
Result<ColumnMapping> read_column_mapping_value(const Json& value);
Result<ColumnMapping> read_column_mapping(const Json& object);
Result<ColumnMapping> read_column_mapping_array(const Json& array);

}  // namespace corvane

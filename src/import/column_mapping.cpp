/*
 * Turns a JSON value into the user's choice of columns: an object is read by key, an array by
 * position, and other types are refused. Both forms fill slots in the order of kColumnMappingKeys
 * and stop at the first text that does not decode.
 */
#include "import/column_mapping.h"

#include <algorithm>

#include "base/decode.h"

namespace corvane {

Result<ColumnMapping> read_column_mapping(const Json& object) {
  ColumnMapping mapping;
  // Members are visited in key order, so a refusal names the first bad key in that order.
  for (const auto& [key, value] : object.items()) {
    for (std::size_t i = 0; i < kColumnMappingKeys.size(); ++i) {
      // An unknown key matches no slot and is passed over; a slot without a key stays empty.
      if (key != kColumnMappingKeys[i]) continue;
      auto text = decode::text(value);
      if (!text) return text.failure();
      mapping.fields[i] = std::move(*text);
    }
  }
  return mapping;
}

Result<ColumnMapping> read_column_mapping_array(const Json& array) {
  ColumnMapping mapping;
  const std::size_t n = std::min(array.size(), kColumnMappingKeys.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto text = decode::text(array[i]);
    if (!text) return text.failure();
    mapping.fields[i] = std::move(*text);
  }
  // Checked last, so an undecodable element among the first nine is reported before the excess
  // length.
  if (array.size() > n) return fail(FailureKind::Invalid, decode::invalid_length(array.size(), "fewer elements in array"));
  return mapping;
}

Result<ColumnMapping> read_column_mapping_value(const Json& value) {
  if (value.is_object()) return read_column_mapping(value);
  if (value.is_array()) return read_column_mapping_array(value);
  return fail(FailureKind::Invalid, decode::invalid_type(value, "struct ColumnMapping"));
}

}  // namespace corvane

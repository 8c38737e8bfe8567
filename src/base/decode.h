// Shared pieces of argument decoding: the descriptions of a mismatch that
// every refusal carries ("invalid type: …, expected …" and friends).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace corvane::decode {

// "null", "boolean `true`", "integer `5`", "floating point `2.5`",
// "string \"x\"", "sequence", "map".
std::string describe(const Json& value);

std::string invalid_type(const Json& value, std::string_view expected);
std::string invalid_value(const Json& value, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);

// Readers of single values; the failure is the description of the mismatch.
Result<std::string> text(const Json& value);
Result<bool> boolean(const Json& value);
Result<std::uint64_t> unsigned_integer(const Json& value, std::uint64_t max, std::string_view name);
Result<std::int32_t> i32(const Json& value);
Result<std::vector<std::string>> text_list(const Json& value);
Result<std::vector<std::uint8_t>> byte_list(const Json& value);

}  // namespace corvane::decode

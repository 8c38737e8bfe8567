/*
 * Reads single JSON values into C++ types without converting between kinds, and words the refusal
 * when a value does not fit. Each reader checks the kind first, then the range, and on a mismatch
 * returns an Invalid failure whose text comes from invalid_type or invalid_value. Both of these
 * build on describe, which names the value that was found.
 */
#include "base/decode.h"

#include <limits>

namespace corvane::decode {

namespace {

// Debug-style quoting of a text inside a description.
std::string debug_quoted(std::string_view s) {
  // Only these five characters are escaped; other control characters and the bytes of UTF-8 text
  // pass through unchanged.
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  out += "\"";
  return out;
}

}  // namespace

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The JSON library keeps unsigned and signed integers as separate types, and a parsed number
    // without a minus sign is unsigned, so both cases are needed to print the full range of each.
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: {
      std::string number = format_plain_double(value.get<double>());
      // A float printed as "2" becomes "2.0", so that it does not read like an integer. The
      // letters in the search keep exponents, "nan" and "inf" from getting the suffix.
      if (number.find_first_of(".eEna") == std::string::npos) number += ".0";
      return "floating point `" + number + "`";
    }
    case Json::value_t::string: return "string " + debug_quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// For a value of the right kind but out of range, where invalid_type is for the wrong kind: 300
// read as a u8 gives "invalid value: integer `300`, expected u8".
std::string invalid_value(const Json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

Result<std::string> text(const Json& value) {
  if (!value.is_string()) return fail(FailureKind::Invalid, invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<bool> boolean(const Json& value) {
  if (!value.is_boolean()) return fail(FailureKind::Invalid, invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// max is inclusive, and name appears only in the message. A float is refused as the wrong type
// even when it is whole, such as 2.0.
Result<std::uint64_t> unsigned_integer(const Json& value, std::uint64_t max, std::string_view name) {
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    if (v > max) return fail(FailureKind::Invalid, invalid_value(value, name));
    return v;
  }
  if (value.is_number_integer()) {  // a negative integer
    return fail(FailureKind::Invalid, invalid_value(value, name));
  }
  return fail(FailureKind::Invalid, invalid_type(value, name));
}

Result<std::int32_t> i32(const Json& value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    // Compared while still unsigned: 18446744073709551615 turned into a signed number first would
    // be -1 and would pass the range check.
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) {
      return fail(FailureKind::Invalid, invalid_value(value, "i32"));
    }
    return static_cast<std::int32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) {
    const std::int64_t v = value.get<std::int64_t>();
    if (v < lo || v > hi) return fail(FailureKind::Invalid, invalid_value(value, "i32"));
    return static_cast<std::int32_t>(v);
  }
  return fail(FailureKind::Invalid, invalid_type(value, "i32"));
}

Result<std::vector<std::string>> text_list(const Json& value) {
  if (!value.is_array()) return fail(FailureKind::Invalid, invalid_type(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    // One wrong element refuses the whole list, and the message describes that element without its
    // position. An empty array is a valid, empty list.
    if (!element.is_string()) return fail(FailureKind::Invalid, invalid_type(element, "a string"));
    out.push_back(element.get<std::string>());
  }
  return out;
}

Result<std::vector<std::uint8_t>> byte_list(const Json& value) {
  if (!value.is_array()) return fail(FailureKind::Invalid, invalid_type(value, "a sequence"));
  std::vector<std::uint8_t> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    // The limit of 255 is what makes the narrowing cast below lossless.
    auto v = unsigned_integer(element, 255, "u8");
    if (!v) return v.failure();
    out.push_back(static_cast<std::uint8_t>(*v));
  }
  return out;
}

}  // namespace corvane::decode

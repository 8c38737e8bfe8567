// JSON reading and writing.
//
// Reading goes through nlohmann's parser into a value whose objects keep their
// members sorted by key; integer tokens stay apart from tokens with a fraction
// or an exponent, and the whole unsigned 64-bit range is held exactly. Lists
// of bytes inside an object can be read straight into bytes instead.
// Writing goes through JsonWriter, which keeps the caller's key order and can
// stream large answers without building a tree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace corvane {

using Json = nlohmann::json;

// An encoded JSON value, such as a command's answer.
using JsonText = std::string;

struct JsonParseOptions {
  // A key that occurs twice in one object fails the parse.
  bool reject_duplicate_keys = false;
};

// Parses one JSON value; white space may surround it, nothing else may.
// A byte-order mark is not white space and fails the parse, and so does a
// NUL byte anywhere: the whole text is read, never only up to a NUL.
Result<Json> parse_json(std::string_view text, JsonParseOptions options = {});

// A member of an object whose value is a list of bytes, read as bytes.
struct JsonByteList {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

// A list of bytes comes as an array of numbers, millions long for a figure;
// a tree of one JSON value per number costs tens of times the bytes and
// seconds to build. When `text` is an object that holds at least one member
// named in `byte_keys`, each such member a plain list (every element a
// decimal from 0 to 255, without sign, fraction, exponent or leading zero),
// those lists are read straight into `lists` and only the other members are
// parsed, into the object answered. Anything else (another shape, a bad
// element, a repeated key, text that is not JSON) answers none and leaves
// `lists` empty, for parse_json to read. Whenever it answers, parse_json
// reads the same text as the same object with the lists as arrays.
std::optional<Json> parse_json_with_byte_lists(std::string_view text, std::span<const std::string_view> byte_keys,
                                               std::vector<JsonByteList>& lists);

// Where a JSON string was read by decode_json_string_in_place.
struct JsonStringRead {
  std::size_t end = 0;     // just past its closing quotation mark
  std::size_t length = 0;  // of its decoded text
};

// Reads the JSON string whose opening quotation mark is `text[start]` and
// writes its decoded text over `text` from `out` on (`out` <= `start`):
// a text of tens of megabytes, such as a request that carries a figure, is
// decoded where it lies instead of into a copy. Answers none for anything
// parse_json would refuse in a string (an unknown escape, an unpaired
// surrogate, a control character, bytes that are not UTF-8); `text` is then
// partly overwritten.
std::optional<JsonStringRead> decode_json_string_in_place(std::span<char> text, std::size_t start, std::size_t out);

// Appends `s` as a JSON string: quotation mark, reverse solidus and control
// characters escaped (\b \t \n \f \r or \u00xx), everything else as UTF-8.
void append_json_string(std::string& out, std::string_view s);
std::string json_string(std::string_view s);

// The shortest decimal that reads back as `value`, written as JSON: whole
// numbers keep a ".0", very large or small ones use an exponent ("1e20").
// Non-finite values give "null".
std::string format_json_double(double value);
// The shortest round-trip decimal in plain positional notation, never with
// an exponent (0.1, 100000000000000000000, 42).
std::string format_plain_double(double value);

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view value);
  JsonWriter& null();
  JsonWriter& boolean(bool value);
  JsonWriter& number(std::uint64_t value);
  JsonWriter& number(std::int64_t value);
  JsonWriter& number(std::uint32_t value) { return number(static_cast<std::uint64_t>(value)); }
  JsonWriter& number(std::int32_t value) { return number(static_cast<std::int64_t>(value)); }
  JsonWriter& number(double value);

  JsonWriter& optional_string(const std::optional<std::string>& value);
  template <class T>
  JsonWriter& optional_number(const std::optional<T>& value) {
    return value ? number(*value) : null();
  }

  // key() followed by a value, for brevity.
  template <class T>
  JsonWriter& field(std::string_view name, const T& value) {
    key(name);
    return put(value);
  }

 private:
  JsonWriter& put(std::string_view v) { return string(v); }
  JsonWriter& put(const std::string& v) { return string(v); }
  JsonWriter& put(const char* v) { return string(v); }
  JsonWriter& put(bool v) { return boolean(v); }
  JsonWriter& put(std::uint64_t v) { return number(v); }
  JsonWriter& put(std::int64_t v) { return number(v); }
  JsonWriter& put(std::uint32_t v) { return number(v); }
  JsonWriter& put(std::int32_t v) { return number(v); }
  JsonWriter& put(double v) { return number(v); }
  JsonWriter& put(const std::optional<std::string>& v) { return optional_string(v); }
  template <class T>
  JsonWriter& put(const std::optional<T>& v) { return optional_number(v); }

  void before_value();
  JsonWriter& close(char bracket);
  void newline_indent(std::size_t depth);

  struct Level {
    bool first = true;
  };
  std::string& out_;
  bool pretty_;
  bool after_key_ = false;
  std::vector<Level> stack_;
};

}  // namespace corvane
